/*
 * Connects the tone sweep to the main dialog: it shows the sweep's messages and progress window,
 * and its buttons start and stop runs. SweepOps fills a SweepUiOps with free functions whose
 * context is this dialog. The create handler runs the job inside itself, and messages keep flowing
 * only through pump_events. Each stop path checks g_busy before asking the run to stop.
 */
#include "tone_sweep_dlg.h"

#include "progress_dlg.h"
#include "resource.h"
#include "tone_sweep_app.h"

namespace {

ToneSweepDlg* owner(void* context) {
    return static_cast<ToneSweepDlg*>(context);
}

void show_message(void* context, const char* text, SweepMessage kind) {
    owner(context)->MessageBox(widen(text).c_str(), nullptr,
                               kind == SweepMessage::Warning ? MB_ICONWARNING : MB_OK);
}

// The returned HWND is the handle that refresh_progress and CloseProgressDlg later receive; the
// main dialog owns the window.
void* open_progress(void* context) {
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS),
                              owner(context)->GetSafeHwnd(), ProgressDlgProc, 0);
}

void refresh_progress(void*, void* progress, int, int) {
    // The two counts are ignored: IDOK makes ProgressDlgProc redraw its text from
    // g_remaining_seconds.
    SendMessageW(static_cast<HWND>(progress), WM_COMMAND, IDOK, 0);
}

void pump_events(void*) {
    MSG msg;
    // Drains every pending message so the windows respond during the run; when PumpMessage returns
    // FALSE, a quit is posted again so the outer message loop ends too.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetApp()->PumpMessage()) {
            PostQuitMessage(0);
            return;
        }
    }
}

}  // namespace

ToneSweepDlg::ToneSweepDlg(HWND parent)
    : Dialog(IDD_TONE_SWEEP, parent), app_icon(GetApp()->LoadIcon(IDR_MAINFRAME)) {}

SweepUiOps ToneSweepDlg::SweepOps() {
    // Starts from the platform's operations so that any not replaced here keep their platform
    // behaviour.
    SweepUiOps ops = sweep_platform_ops();
    ops.context = this;
    ops.show_message = show_message;
    ops.open_progress = open_progress;
    ops.refresh_progress = refresh_progress;
    ops.pump_events = pump_events;
    ops.close_progress = CloseProgressDlg;
    return ops;
}

const MessageMap* ToneSweepDlg::GetMessageMap() const {
    static const MessageMapEntry entries[] = {
        MapMessage(WM_PAINT, &ToneSweepDlg::OnPaint),
        MapMessage(WM_QUERYDRAGICON, &ToneSweepDlg::OnQueryDragIcon),
        MapCommand(IDC_CREATE, BN_CLICKED, &ToneSweepDlg::OnCreateClicked),
        MapCommand(IDC_END, BN_CLICKED, &ToneSweepDlg::OnEndClicked),
        MapMessage(WM_CLOSE, &ToneSweepDlg::OnClose),
        MapMessage(WM_DESTROY, &ToneSweepDlg::OnDestroy),
    };
    static const MessageMap map = MakeMessageMap(Dialog::GetMessageMap(), entries);
    return &map;
}

BOOL ToneSweepDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetIcon(app_icon, TRUE);
    SetIcon(app_icon, FALSE);
    return TRUE;
}

BOOL ToneSweepDlg::PreTranslateMessage(MSG* msg) {
    // The keys go on to the focused control as plain keys: no default
    // button is pressed and the dialog does not end.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return FALSE;
    }
    return Dialog::PreTranslateMessage(msg);
}

void ToneSweepDlg::OnPaint() {
    const HWND hwnd = GetSafeHwnd();
    if (!IsIconic(hwnd)) {
        Dialog::OnPaint();
        return;
    }
    PaintDC dc(hwnd);
    SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT client;
    GetClientRect(hwnd, &client);
    // Centers the icon in the minimized client area: a 36-pixel width and a 32-pixel icon give x =
    // (36 - 32 + 1) / 2 = 2.
    const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc.GetSafeHdc(), x, y, app_icon);
}

HCURSOR ToneSweepDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(app_icon);
}

void ToneSweepDlg::OnCreateClicked() {
    // Goes through the application's virtual SweepOps so a derived app can swap the operations;
    // ops must stay valid for the whole run.
    const SweepUiOps ops = static_cast<ToneSweepApp*>(GetApp())->SweepOps(this);
    tone_sweep_run(&ops);
}

void ToneSweepDlg::OnEndClicked() {
    if (g_busy) {
        StopRun();
    } else {
        // With no run, End closes the dialog, and InitInstance then ends the program.
        OnOK();
    }
}

void ToneSweepDlg::OnClose() {
    if (g_busy) {
        StopRun();
    }
    // The dialog manager turns the close into IDCANCEL, which ends the
    // dialog; during a run the program ends once the run has stopped.
    Default();
}

void ToneSweepDlg::OnDestroy() {
    Dialog::OnDestroy();
    if (g_busy) {
        StopRun();
    }
}

// The run notices the request at its next UI tick; its progress window goes
// at once.
void ToneSweepDlg::StopRun() {
    sweep_request_stop(this, CloseProgressDlg);
}
