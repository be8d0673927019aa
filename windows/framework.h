// A small application framework over the Win32 dialog manager: the
// application object, modal dialogs whose messages are bound to handler
// methods through message maps, message boxes captioned with the
// application's name, and a paint context.
#ifndef VANTOR_FRAMEWORK_H
#define VANTOR_FRAMEWORK_H

#include <windows.h>

#include <cstddef>
#include <string>

// The standard help command; the application object hands it to WinHelp.
constexpr UINT ID_HELP = 0xE146;

// UTF-8 to UTF-16, for the wide Win32 functions.
std::wstring widen(const char* utf8);

class CmdTarget;

// One handler of a message map: a window message, or WM_COMMAND with a
// command or control identifier and a notification code. A handler either
// returns nothing (action) or the cursor that WM_QUERYDRAGICON asks for.
struct MessageMapEntry {
    UINT message;
    UINT id;
    UINT code;
    void (CmdTarget::*action)();
    HCURSOR (CmdTarget::*cursor)();
};

// A class's handlers, then those of its base class.
struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
    size_t count;
};

template <class T>
MessageMapEntry MapMessage(UINT message, void (T::*handler)()) {
    return {message, 0, 0, static_cast<void (CmdTarget::*)()>(handler), nullptr};
}

template <class T>
MessageMapEntry MapMessage(UINT message, HCURSOR (T::*handler)()) {
    return {message, 0, 0, nullptr, static_cast<HCURSOR (CmdTarget::*)()>(handler)};
}

template <class T>
MessageMapEntry MapCommand(UINT id, UINT code, void (T::*handler)()) {
    return {WM_COMMAND, id, code, static_cast<void (CmdTarget::*)()>(handler), nullptr};
}

template <size_t N>
MessageMap MakeMessageMap(const MessageMap* base, const MessageMapEntry (&entries)[N]) {
    return {base, entries, N};
}

// Anything that handles messages through a message map.
class CmdTarget {
public:
    virtual ~CmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const;

    // Runs the handler that the map or its bases give for the message; false
    // when there is none.
    bool OnWndMsg(UINT message, WPARAM wParam, LRESULT* result);
};

class Dialog;

// The application object. Exactly one exists, a global constructed before
// WinMain runs its InitInstance; the whole program runs inside that call.
class WinApp : public CmdTarget {
public:
    WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;
    ~WinApp() override;

    virtual BOOL InitInstance();
    const MessageMap* GetMessageMap() const override;

    // Takes one message from the queue, waiting for it, and hands it to the
    // main window's PreTranslateMessage and, unless that took it, to its
    // window. False when the message was WM_QUIT.
    bool PumpMessage();
    HICON LoadIcon(UINT id) const;
    // Names the registry key under which settings would be kept. The program
    // keeps none, so nothing is written there.
    void SetRegistryKey(const wchar_t* key);
    const std::wstring& RegistryKey() const;
    // The executable's file name without its extension.
    const std::wstring& AppName() const;

    virtual void OnHelp();

    Dialog* m_pMainWnd = nullptr;

private:
    std::wstring app_name_;
    std::wstring help_file_;
    std::wstring registry_key_;
};

WinApp* GetApp();

// A modal dialog built from a dialog template. DoModal runs the
// application's message pump until the dialog ends, so that every message
// passes through PreTranslateMessage.
class Dialog : public CmdTarget {
public:
    Dialog(UINT template_id, HWND parent);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    INT_PTR DoModal();
    HWND GetSafeHwnd() const;
    // True when the message was handled and must not be dispatched: the
    // dialog manager's keyboard handling for this dialog and its controls.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // A box modal to this dialog, captioned with the application's name
    // unless a caption is given.
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = MB_OK);

protected:
    const MessageMap* GetMessageMap() const override;
    // Centres the dialog on the screen.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void OnPaint();
    void OnDestroy();
    void EndDialog(INT_PTR result);
    // Leaves the message being handled to the dialog manager's default
    // handling as well, once the handler has returned.
    void Default();
    void SetIcon(HICON icon, BOOL big);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    UINT template_id_;
    HWND parent_;
    HWND hwnd_ = nullptr;
    bool ended_ = false;
    bool default_ = false;
    INT_PTR result_ = -1;
};

// BeginPaint and EndPaint around a handler's drawing.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd);
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC();
    HDC GetSafeHdc() const;

private:
    HWND hwnd_;
    PAINTSTRUCT paint_;
    HDC hdc_;
};

#endif
