/*
 * Implements the framework's application object, message-map dispatch, modal dialogs and paint
 * context. Constructing a WinApp records it as the_app, which GetApp returns and WinMain and the
 * dialogs use. DoModal creates a modeless dialog window and runs WinApp::PumpMessage until
 * EndDialog sets ended_, so each message reaches the main window's PreTranslateMessage first.
 * DialogProc finds its Dialog through DWLP_USER and looks in the dialog's message map, then the
 * application's for WM_COMMAND. It then tells the dialog manager whether to apply its default
 * handling.
 */
#include "framework.h"

namespace {

WinApp* the_app = nullptr;

// A returned length equal to the buffer size means the path was cut off, so the buffer doubles
// until it fits; a 300-character path grows from 260 to 520.
std::wstring module_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::wstring widen(const char* utf8) {
    // The first call measures the length including the terminating null; the resize below drops
    // that null, so "ab" gives 3 and a two-character string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return wide;
}

const MessageMap* CmdTarget::GetMessageMap() const {
    static const MessageMap map = {nullptr, nullptr, 0};
    return &map;
}

bool CmdTarget::OnWndMsg(UINT message, WPARAM wParam, LRESULT* result) {
    // Derived maps are searched before their bases, so a derived entry for the same message
    // shadows the base's; the first match wins.
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& entry = map->entries[i];
            // For WM_COMMAND the low word of wParam is the identifier and the high word the
            // notification code, and both must match the entry.
            if (entry.message != message ||
                (message == WM_COMMAND && (entry.id != LOWORD(wParam) || entry.code != HIWORD(wParam)))) {
                continue;
            }
            // A cursor handler's return value becomes the result, for WM_QUERYDRAGICON; action
            // handlers report 0.
            if (entry.cursor != nullptr) {
                *result = reinterpret_cast<LRESULT>((this->*entry.cursor)());
            } else {
                (this->*entry.action)();
                *result = 0;
            }
            return true;
        }
    }
    return false;
}

WinApp::WinApp() {
    the_app = this;
    const std::wstring path = module_path();
    const size_t slash = path.find_last_of(L"\\/");
    const size_t name_start = slash == std::wstring::npos ? 0 : slash + 1;
    // A dot counts only after the last slash: C:\x\Tool.exe gives Tool and C:\x\Tool.HLP, while
    // C:\a.b\Tool keeps the whole path as the stem.
    const size_t dot = path.find_last_of(L'.');
    const std::wstring stem = dot == std::wstring::npos || dot < name_start ? path : path.substr(0, dot);
    app_name_ = stem.substr(name_start);
    help_file_ = stem + L".HLP";
}

WinApp::~WinApp() {
    the_app = nullptr;
}

WinApp* GetApp() {
    return the_app;
}

BOOL WinApp::InitInstance() {
    return TRUE;
}

const MessageMap* WinApp::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        MapCommand(ID_HELP, 0, &WinApp::OnHelp),
    };
    static const MessageMap map = MakeMessageMap(CmdTarget::GetMessageMap(), entries);
    return &map;
}

bool WinApp::PumpMessage() {
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the pump.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        return false;
    }
    if (m_pMainWnd == nullptr || !m_pMainWnd->PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

HICON WinApp::LoadIcon(UINT id) const {
    return ::LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

void WinApp::SetRegistryKey(const wchar_t* key) {
    registry_key_ = key;
}

const std::wstring& WinApp::RegistryKey() const {
    return registry_key_;
}

const std::wstring& WinApp::AppName() const {
    return app_name_;
}

void WinApp::OnHelp() {
    WinHelpW(m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr, help_file_.c_str(),
             HELP_FINDER, 0);
}

Dialog::Dialog(UINT template_id, HWND parent) : template_id_(template_id), parent_(parent) {}

INT_PTR Dialog::DoModal() {
    ended_ = false;
    result_ = -1;
    // The this pointer travels as the creation parameter to WM_INITDIALOG; if creation fails,
    // nothing is pumped and the result is -1.
    if (CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_id_), parent_,
                           DialogProc, reinterpret_cast<LPARAM>(this)) == nullptr) {
        return -1;
    }
    while (!ended_) {
        if (!GetApp()->PumpMessage()) {
            // Put the quit message back for whoever pumps after this loop.
            PostQuitMessage(0);
            break;
        }
    }
    // EndDialog only hid the window, so it is destroyed here, after the loop has stopped.
    DestroyWindow(hwnd_);
    return result_;
}

HWND Dialog::GetSafeHwnd() const {
    return hwnd_;
}

BOOL Dialog::PreTranslateMessage(MSG* msg) {
    return hwnd_ != nullptr && IsDialogMessageW(hwnd_, msg);
}

int Dialog::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    return ::MessageBoxW(hwnd_, text, caption != nullptr ? caption : GetApp()->AppName().c_str(), type);
}

const MessageMap* Dialog::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        MapCommand(IDOK, BN_CLICKED, &Dialog::OnOK),
        MapCommand(IDCANCEL, BN_CLICKED, &Dialog::OnCancel),
    };
    static const MessageMap map = MakeMessageMap(CmdTarget::GetMessageMap(), entries);
    return &map;
}

BOOL Dialog::OnInitDialog() {
    RECT window;
    GetWindowRect(hwnd_, &window);
    MONITORINFO monitor;
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    // Centred in the work area of the dialog's monitor: a 1920-pixel-wide area and a
    // 400-pixel-wide window give left 760.
    SetWindowPos(hwnd_, nullptr,
                 area.left + (area.right - area.left - (window.right - window.left)) / 2,
                 area.top + (area.bottom - area.top - (window.bottom - window.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void Dialog::OnOK() {
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::OnPaint() {
    Default();
}

void Dialog::OnDestroy() {
    Default();
}

void Dialog::EndDialog(INT_PTR result) {
    result_ = result;
    ended_ = true;
    ShowWindow(hwnd_, SW_HIDE);
}

void Dialog::Default() {
    default_ = true;
}

void Dialog::SetIcon(HICON icon, BOOL big) {
    SendMessageW(hwnd_, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Dialog* dialog = reinterpret_cast<Dialog*>(lParam);
        // Storing the object in DWLP_USER lets later messages find it; messages arriving before
        // this one find null and return FALSE.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        dialog->hwnd_ = hwnd;
        return dialog->OnInitDialog();
    }
    Dialog* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (dialog == nullptr) {
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        // Clearing hwnd_ stops PreTranslateMessage from using the destroyed window.
        dialog->hwnd_ = nullptr;
        return FALSE;
    }
    // Handlers nest (the sweep pumps messages inside a button handler), so
    // each keeps its own request for the default handling.
    const bool outer_default = dialog->default_;
    dialog->default_ = false;
    LRESULT result = 0;
    bool handled = dialog->OnWndMsg(message, wParam, &result);
    if (!handled && message == WM_COMMAND) {
        handled = GetApp()->OnWndMsg(message, wParam, &result);
    }
    // FALSE asks the dialog manager for default handling, either because no map handled the
    // message or because the handler called Default.
    const bool pass_on = !handled || dialog->default_;
    dialog->default_ = outer_default;
    if (pass_on) {
        return FALSE;
    }
    // The dialog manager returns this one's result as it is.
    if (message == WM_QUERYDRAGICON) {
        return result;
    }
    // Other results go in DWLP_MSGRESULT, and TRUE marks the message as handled.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

// Members initialise in declaration order, so hwnd_ and paint_ exist before BeginPaint fills
// paint_; the destructor's EndPaint pairs with it.
PaintDC::PaintDC(HWND hwnd) : hwnd_(hwnd), hdc_(BeginPaint(hwnd, &paint_)) {}

PaintDC::~PaintDC() {
    EndPaint(hwnd_, &paint_);
}

HDC PaintDC::GetSafeHdc() const {
    return hdc_;
}

// The program runs inside the application object's InitInstance, in its
// modal dialog; when that returns, the program ends.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // GetApp must return the global application object; InitInstance's return value is ignored and
    // the exit code is always 0.
    GetApp()->InitInstance();
    return 0;
}
