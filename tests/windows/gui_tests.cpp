// The Windows program under test: its own application object, main dialog
// and progress window run on the main thread exactly as in the program,
// while a driver thread plays the user. The driver presses buttons by
// posting what a click posts, closes windows with what their close box
// sends (WM_SYSCOMMAND with SC_CLOSE), and reads window texts without
// sending messages, so it can look while the main thread is held.
//
// The sweep runs on a fake clock that makes a UI tick every hundred steps,
// and the driver can hold the job at a tick, before and after it pumps
// messages: every stop is tried while a run is surely in progress, however
// fast the sweep is.
//
// One scenario per process: vantor-gui-tests.exe SCENARIO, run in a scratch
// directory of its own under ./scratch. Exit code 0 when every check passed.
#include "resource.h"
#include "sweep_job.h"
#include "texts.h"
#include "tone_sweep_app.h"
#include "tone_sweep_dlg.h"
#include "sweep_image.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The caption of every message box: the executable's name.
const wchar_t APP_NAME[] = L"vantor-gui-tests";
constexpr auto PATIENCE = std::chrono::seconds(30);
constexpr DWORD PATIENCE_MS = 30000;

std::atomic<int> failures{0};

std::string narrow(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], length, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(length) - 1);
    return utf8;
}

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

void check_text(const std::wstring& actual, const std::wstring& expected, const std::string& what) {
    check(actual == expected, what + ": \"" + narrow(actual) + "\"" +
                                  (actual == expected ? "" : " expected \"" + narrow(expected) + "\""));
}

bool wait_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Texts are read without WM_GETTEXT, which would wait for the held thread.
std::wstring text_of(HWND hwnd) {
    wchar_t text[512] = {};
    InternalGetWindowText(hwnd, text, static_cast<int>(std::size(text)));
    return text;
}

// Where the job stands when the driver holds it at a tick.
enum class Held { BeforePump, AfterPump };

// Holds the main thread at UI ticks while the driver has armed it; the
// driver lets it go one stop at a time.
class TickGate {
public:
    void pass(Held where) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!armed_) {
            return;
        }
        where_ = where;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
    }

    void arm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
    }

    bool wait(Held where) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, PATIENCE, [&] { return held_ && where_ == where; });
    }

    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    void disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        held_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool held_ = false;
    Held where_ = Held::BeforePump;
};

// The program's own operations, wrapped: counted, on the fake clock, held
// at ticks, and without the counter when a scenario says so.
struct Harness {
    SweepUiOps real = {};
    TickGate gate;
    bool no_counter = false;
    long clock_ms = 0;
    std::atomic<int> messages{0};
    std::atomic<int> chips{0};
    std::atomic<int> progress_windows{0};
    DWORD ui_thread = 0;
    HANDLE program_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE help_shown = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

Harness harness;

SweepUiOps held_ops(const SweepUiOps& real) {
    harness.real = real;
    SweepUiOps ops = real;
    ops.context = &harness;
    ops.show_message = [](void*, const char* text, SweepMessage kind) {
        ++harness.messages;
        harness.real.show_message(harness.real.context, text, kind);
    };
    ops.open_progress = [](void*) {
        ++harness.progress_windows;
        return harness.real.open_progress(harness.real.context);
    };
    ops.refresh_progress = [](void*, void* progress, int steps_done, int steps) {
        harness.real.refresh_progress(harness.real.context, progress, steps_done, steps);
    };
    ops.pump_events = [](void*) {
        harness.gate.pass(Held::BeforePump);
        harness.real.pump_events(harness.real.context);
        harness.gate.pass(Held::AfterPump);
    };
    ops.close_progress = [](void*, void* progress) {
        harness.real.close_progress(harness.real.context, progress);
    };
    ops.counter_frequency = [](void*, int64_t* counts_per_second) {
        return !harness.no_counter &&
               harness.real.counter_frequency(harness.real.context, counts_per_second);
    };
    ops.counter = [](void*) { return harness.real.counter(harness.real.context); };
    // One millisecond per reading: a tick every hundred steps or so.
    ops.clock_ms = [](void*) { return ++harness.clock_ms; };
    ops.create_chip = [](uint32_t master_clock, uint32_t sample_rate) {
        ++harness.chips;
        return harness.real.create_chip(master_clock, sample_rate);
    };
    return ops;
}

class TestApp : public ToneSweepApp {
public:
    BOOL InitInstance() override;

    SweepUiOps SweepOps(ToneSweepDlg* dlg) override {
        return held_ops(ToneSweepApp::SweepOps(dlg));
    }

    void OnHelp() override {
        SetEvent(harness.help_shown);
    }
};

TestApp theApp;

// --- Windows of the program --------------------------------------------------

std::vector<HWND> top_level_windows() {
    std::vector<HWND> windows;
    EnumThreadWindows(
        harness.ui_thread,
        [](HWND hwnd, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool is_dialog(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return std::wcscmp(name, L"#32770") == 0;
}

// A visible dialog of the program: owned by `owner` (null: owned by nobody)
// and captioned `caption`.
HWND find_dialog(HWND owner, const wchar_t* caption) {
    for (HWND hwnd : top_level_windows()) {
        if (is_dialog(hwnd) && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == owner &&
            text_of(hwnd) == caption) {
            return hwnd;
        }
    }
    return nullptr;
}

HWND wait_dialog(HWND owner, const wchar_t* caption) {
    HWND found = nullptr;
    wait_until([&] { return (found = find_dialog(owner, caption)) != nullptr; });
    return found;
}

HWND wait_main_dialog() {
    const HWND main = wait_dialog(nullptr, L"YM2413 Vantor");
    check(main != nullptr, "the main dialog opens, titled \"YM2413 Vantor\"");
    return main;
}

void click(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void close_box(HWND hwnd) {
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void press_keys(HWND hwnd, std::initializer_list<WPARAM> keys) {
    for (WPARAM key : keys) {
        PostMessageW(hwnd, WM_KEYDOWN, key, 1);
        PostMessageW(hwnd, WM_KEYUP, key, 0xC0000001);
    }
}

// Whether the box shows an icon: its icon control holds one.
bool has_icon(HWND box) {
    HWND found = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM result) {
            if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                *reinterpret_cast<HWND*>(result) = child;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    DWORD_PTR icon = 0;
    return found != nullptr && IsWindowVisible(found) &&
           SendMessageTimeoutW(found, STM_GETICON, 0, 0, SMTO_BLOCK, 10000, &icon) != 0 && icon != 0;
}

// Checks the next message box of the sweep, then dismisses it with OK.
void answer_message_box(HWND main, const wchar_t* text, bool warning, const std::string& what) {
    const HWND box = wait_dialog(main, APP_NAME);
    check(box != nullptr, what + ": a message box captioned with the executable's name");
    if (box == nullptr) {
        return;
    }
    check_text(text_of(GetDlgItem(box, 0xFFFF)), text, what + ": its text");
    check(has_icon(box) == warning, what + (warning ? ": with the warning icon" : ": without an icon"));
    check(g_busy == (warning ? 0 : 1), what + ": the run counts as busy until the box is dismissed");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    check(wait_until([&] { return !IsWindow(box); }), what + ": OK dismisses the box");
}

// The controls of a dialog template: identifier, text and place in dialog
// units.
struct Control {
    int id;
    const wchar_t* text;
    RECT place;
};

void check_layout(HWND dialog, SIZE size, const std::vector<Control>& controls, const std::string& what) {
    RECT expected = {0, 0, size.cx, size.cy};
    MapDialogRect(dialog, &expected);
    RECT client;
    GetClientRect(dialog, &client);
    check(client.right == expected.right && client.bottom == expected.bottom,
          what + ": " + std::to_string(size.cx) + " x " + std::to_string(size.cy) + " dialog units");
    for (const Control& control : controls) {
        const HWND item = GetDlgItem(dialog, control.id);
        const std::string name = what + " control " + std::to_string(control.id);
        check(item != nullptr && IsWindowVisible(item), name + " is there and visible");
        check_text(text_of(item), control.text, name);
        RECT place = control.place;
        MapDialogRect(dialog, &place);
        RECT actual;
        GetWindowRect(item, &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        check(EqualRect(&actual, &place) != 0, name + " sits where the template puts it");
    }
}

// Saves what the screen shows of `area` as a 24-bit BMP.
void screenshot(RECT area, const char* file) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                            DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const DWORD size = static_cast<DWORD>((width * 3 + 3) & ~3) * static_cast<DWORD>(height);
    BITMAPFILEHEADER file_header = {};
    file_header.bfType = 0x4D42;
    file_header.bfOffBits = sizeof file_header + sizeof header;
    file_header.bfSize = file_header.bfOffBits + size;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file_header), sizeof file_header);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(static_cast<const char*>(bits), size);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

RECT window_rect(HWND hwnd) {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    return rect;
}

// Without a window manager nobody draws captions: the client area is all
// the screen shows of a window.
RECT client_rect(HWND hwnd) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A file of the scratch directory as it was before a run.
const char PREVIOUS_FILE[] = "the file of an earlier run";

std::string file_content(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scratch directory holds the file of an earlier run, as it was, and
// nothing else: no new file and no temporary one.
void check_previous_file_kept() {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        files.push_back(entry.path().filename().string());
    }
    check(files == std::vector<std::string>{SWEEP_FILE_NAME} && file_content(SWEEP_FILE_NAME) == PREVIOUS_FILE,
          "no file is written: the earlier file stays as it was");
}

// Waits until the driver holds the job there; the scenario gives up when
// it does not get there.
bool reach(Held where, const std::string& what) {
    const bool reached = harness.gate.wait(where);
    check(reached, what);
    return reached;
}

// Waits until the main dialog has closed and InitInstance has returned.
void check_program_ends(const std::string& what) {
    check(WaitForSingleObject(harness.program_ended, PATIENCE_MS) == WAIT_OBJECT_0, what);
}

// Lets every message posted so far be handled, and the characters that
// their keys produce: the help command comes back through the application
// object unless the dialog has gone.
void flush_messages(HWND main) {
    for (int round = 0; round < 2; ++round) {
        PostMessageW(main, WM_COMMAND, ID_HELP, 0);
        check(wait_until([&] {
                  return WaitForSingleObject(harness.help_shown, 0) == WAIT_OBJECT_0 || !IsWindowVisible(main);
              }) && IsWindowVisible(main),
              "the help command reaches the application object");
    }
}

std::wstring expected_progress_text() {
    return L"残り時間約" + std::to_wstring(static_cast<long long>(g_remaining_seconds)) + L"秒";
}

// --- Scenarios ------------------------------------------------------------------

void check_version_resource() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::vector<char> info(GetFileVersionInfoSizeW(path, nullptr));
    check(!info.empty() && GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()),
          "the executable has a version resource");
    if (info.empty()) {
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
    check(fixed != nullptr && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 1 &&
              fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 1,
          "file and product version 1.0.0.1");
    WORD* translation = nullptr;
    VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                   &length);
    check(translation != nullptr && translation[0] == 0x0411 && translation[1] == 932,
          "one string table, Japanese in code page 932");
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileVersion", L"1.0.0.1"},
        {L"ProductVersion", L"1.0.0.1"},
        {L"InternalName", L"YM2413 Vantor"},
        {L"OriginalFilename", L"YM2413 Vantor"},
        // 表 ends in the byte 0x5C in Shift_JIS: it survives the resource build.
        {L"FileDescription", L"YM2413 音色表の作成"},
    };
    for (const auto& [name, expected] : strings) {
        wchar_t* value = nullptr;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041103a4\\") + name;
        VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length);
        check_text(value != nullptr ? value : L"(none)", expected, "version " + narrow(name));
    }
}

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colour_count;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

void check_icon_resource() {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON);
    check(found != nullptr, "icon resource 128");
    if (found == nullptr) {
        return;
    }
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(nullptr, found)));
    std::set<std::pair<int, int>> images;
    for (int i = 0; i < group->count; ++i) {
        const IconGroupEntry& entry = group->entries[i];
        if (entry.width == entry.height) {
            images.insert({entry.width, entry.bit_count});
        }
    }
    const std::set<std::pair<int, int>> expected = {{48, 4}, {48, 8}, {48, 24}, {32, 4}, {32, 8},
                                                    {32, 24}, {16, 4}, {16, 8}, {16, 24}};
    check(group->count == 9 && images == expected,
          "icon 128 has nine images: 48, 32 and 16 pixels at 4, 8 and 24 bits per pixel");
}

void resources() {
    check_version_resource();
    check_icon_resource();
    const HWND main = wait_main_dialog();
    click(main, IDC_END);
    check_program_ends("\"end\" ends the program");
}

// The main dialog before any run; then the program is ended by `exit`.
void idle(void (*exit)(HWND main), const char* how) {
    const HWND main = wait_main_dialog();
    if (main == nullptr) {
        return;
    }
    check_layout(main, {181, 85},
                 {{IDC_CREATE, L"作成", {20, 20, 70, 60}}, {IDC_END, L"end", {110, 35, 160, 59}}},
                 "main dialog");
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT dialog = window_rect(main);
    check(std::abs((dialog.left + dialog.right) - (work.left + work.right)) <= 1 &&
              std::abs((dialog.top + dialog.bottom) - (work.top + work.bottom)) <= 1,
          "the main dialog opens centred on the screen");
    check((GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, "the main dialog has a taskbar button");

    const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    const std::pair<UINT, WPARAM> icon_queries[] = {
        {WM_GETICON, ICON_BIG}, {WM_GETICON, ICON_SMALL}, {WM_QUERYDRAGICON, 0}};
    for (const auto& [message, which] : icon_queries) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(main, message, which, 0, SMTO_BLOCK, 10000, &answer);
        check(icon != nullptr && answer == reinterpret_cast<DWORD_PTR>(icon),
              "icon 128 answers message " + std::to_string(message) + " (" + std::to_string(which) + ")");
    }
    check(GetApp()->RegistryKey() == widen(TEXT_REGISTRY_KEY), "InitInstance names the wizard's registry key");

    // Enter and Escape, wherever they are typed, neither press a button nor
    // end the dialog.
    for (HWND target : {main, GetDlgItem(main, IDC_CREATE), GetDlgItem(main, IDC_END)}) {
        press_keys(target, {VK_RETURN, VK_ESCAPE});
    }
    flush_messages(main);
    check(IsWindowVisible(main) && harness.chips == 0 && harness.messages == 0,
          "Enter and Escape leave the main dialog open and start nothing");

    screenshot(client_rect(main), "main-dialog.bmp");
    exit(main);
    check_program_ends(std::string(how) + " with no run in progress ends the program");
}

void no_counter() {
    harness.no_counter = true;
    const HWND main = wait_main_dialog();
    for (int press = 1; press <= 2; ++press) {
        click(main, IDC_CREATE);
        answer_message_box(main, widen(TEXT_NO_COUNTER).c_str(), true,
                           "press " + std::to_string(press) + " without a counter");
    }
    check(harness.chips == 0 && harness.progress_windows == 0 && g_busy == 0 && harness.messages == 2,
          "without a counter nothing else happens: no chip, no progress window, not busy");
    click(main, IDC_END);
    check_program_ends("\"end\" ends the program");
}

void complete() {
    const HWND main = wait_main_dialog();
    harness.gate.arm();
    click(main, IDC_CREATE);
    if (!reach(Held::BeforePump, "the run reaches its first UI tick")) {
        return;
    }
    const HWND progress = find_dialog(main, L"Dialog");
    check(progress != nullptr && progress == g_progress_wnd, "the progress window is open, owned by the main dialog");
    check_text(text_of(GetDlgItem(progress, IDC_PROGRESS_TEXT)), expected_progress_text(),
               "the first tick shows the estimate");
    check_layout(progress, {186, 60},
                 {{IDC_PROGRESS_TEXT, expected_progress_text().c_str(), {7, 7, 157, 19}},
                  {IDC_CANCEL_RUN, L"キャンセル", {129, 33, 179, 53}}},
                 "progress window");

    // During the run: a second "作成", Enter and Escape in the main dialog,
    // and keys that the progress window does not navigate with.
    click(main, IDC_CREATE);
    for (HWND target : {main, GetDlgItem(main, IDC_CREATE), GetDlgItem(main, IDC_END)}) {
        press_keys(target, {VK_RETURN, VK_ESCAPE});
    }
    for (HWND target : {progress, GetDlgItem(progress, IDC_CANCEL_RUN)}) {
        press_keys(target, {VK_TAB, VK_RETURN, VK_ESCAPE});
    }
    harness.gate.release();
    if (!reach(Held::AfterPump, "the tick has pumped the messages")) {
        return;
    }
    check(IsWindowVisible(main) && IsWindowVisible(progress) && g_progress_wnd == progress &&
              g_cancel == 0 && g_busy == 1 && harness.chips == 1 && harness.messages == 0,
          "a second \"作成\" and the keys change nothing during a run");

    // A tick later everything has been painted: the screenshot of a run.
    harness.gate.release();
    if (!reach(Held::BeforePump, "the run goes on to its next tick")) {
        return;
    }
    harness.gate.release();
    reach(Held::AfterPump, "the tick has pumped the messages");
    RECT both;
    const RECT main_rect = client_rect(main);
    const RECT progress_rect = client_rect(progress);
    UnionRect(&both, &main_rect, &progress_rect);
    screenshot(both, "progress-window.bmp");
    check_text(text_of(GetDlgItem(progress, IDC_PROGRESS_TEXT)), expected_progress_text(),
               "every tick refreshes the estimate");
    harness.gate.disarm();

    answer_message_box(main, widen(TEXT_ENDED).c_str(), false, "a completed run");
    check(!IsWindow(progress) && g_progress_wnd == nullptr, "the progress window is closed when the file is written");
    std::error_code error;
    check(fs::file_size(SWEEP_FILE_NAME, error) == WAV_IMAGE_BYTES && file_content(SWEEP_FILE_NAME).compare(0, 4, "RIFF") == 0,
          "the run writes ym2413_tone.wav, 27,131,948 bytes");
    check(harness.chips == 1 && harness.messages == 1, "one run, one message");
    check(wait_until([] { return g_busy == 0; }) && IsWindowVisible(main), "after the message the dialog is idle");
    click(main, IDC_END);
    check_program_ends("\"end\" ends the program");
}

// A completed run whose file cannot be put in place: another program holds
// the old one open and shares it with nobody.
void file_held_open() {
    std::ofstream(SWEEP_FILE_NAME, std::ios::binary) << PREVIOUS_FILE;
    const HANDLE held = CreateFileW(widen(SWEEP_FILE_NAME).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    check(held != INVALID_HANDLE_VALUE, "another program holds the file open");
    const HWND main = wait_main_dialog();
    click(main, IDC_CREATE);
    answer_message_box(main, widen(TEXT_CANNOT_CREATE).c_str(), false, "a file that cannot be replaced");
    CloseHandle(held);
    check(harness.progress_windows == 1 && g_progress_wnd == nullptr && find_dialog(main, L"Dialog") == nullptr,
          "the progress window is closed");
    check_previous_file_kept();
    click(main, IDC_END);
    check_program_ends("\"end\" ends the program");
}

// A run stopped from the main dialog or from the progress window.
struct Stop {
    bool from_progress;
    void (*act)(HWND window);
    bool main_stays;
};

void stop(const Stop& how) {
    std::ofstream(SWEEP_FILE_NAME, std::ios::binary) << PREVIOUS_FILE;
    const HWND main = wait_main_dialog();
    harness.gate.arm();
    click(main, IDC_CREATE);
    if (!reach(Held::BeforePump, "the run reaches a UI tick")) {
        return;
    }
    const HWND progress = find_dialog(main, L"Dialog");
    check(progress != nullptr, "the progress window is open");
    how.act(how.from_progress ? progress : main);
    harness.gate.release();
    if (!reach(Held::AfterPump, "the tick has pumped the messages")) {
        return;
    }
    check(!IsWindow(progress) && g_progress_wnd == nullptr && g_cancel == 1,
          "the stop is requested and the progress window closes at once");
    check(IsWindowVisible(main) == how.main_stays,
          how.main_stays ? "the main dialog stays" : "the main dialog disappears at once");
    harness.gate.disarm();

    answer_message_box(main, widen(TEXT_STOPPED).c_str(), false, "a stopped run");
    check(harness.messages == 1, "\"中止しました\" is shown once");
    check_previous_file_kept();
    if (how.main_stays) {
        check(wait_until([] { return g_busy == 0; }) && IsWindowVisible(main), "the main dialog is idle again");
        click(main, IDC_END);
    }
    check_program_ends("then the program ends");
}

void press_end(HWND main) {
    click(main, IDC_END);
}

void press_cancel(HWND progress) {
    click(progress, IDC_CANCEL_RUN);
}

struct Scenario {
    const char* name;
    std::function<void()> run;
};

const Scenario SCENARIOS[] = {
    {"resources", resources},
    {"idle-end", [] { idle(press_end, "\"end\""); }},
    {"idle-close", [] { idle(close_box, "the close box"); }},
    {"no-counter", no_counter},
    {"complete", complete},
    {"file-held-open", file_held_open},
    {"stop-end", [] { stop({false, press_end, true}); }},
    {"stop-close", [] { stop({false, close_box, false}); }},
    {"stop-cancel", [] { stop({true, press_cancel, true}); }},
    {"stop-progress-close", [] { stop({true, close_box, true}); }},
};

// The scenario named on the command line runs on a driver thread while the
// program runs here as it would on its own.
BOOL TestApp::InitInstance() {
    const Scenario* scenario = nullptr;
    for (const Scenario& candidate : SCENARIOS) {
        if (__argc == 2 && std::strcmp(__argv[1], candidate.name) == 0) {
            scenario = &candidate;
        }
    }
    if (scenario == nullptr) {
        std::printf("usage: vantor-gui-tests SCENARIO, one of:");
        for (const Scenario& candidate : SCENARIOS) {
            std::printf(" %s", candidate.name);
        }
        std::printf("\n");
        ExitProcess(2);
    }
    const fs::path scratch = fs::current_path() / "scratch" / scenario->name;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
    harness.ui_thread = GetCurrentThreadId();
    std::thread driver([scenario] {
        scenario->run();
        harness.gate.disarm();
        if (WaitForSingleObject(harness.program_ended, PATIENCE_MS) != WAIT_OBJECT_0) {
            check(false, "the program ends");
            ExitProcess(1);
        }
    });
    ToneSweepApp::InitInstance();
    SetEvent(harness.program_ended);
    driver.join();
    std::printf("%s: %s\n", scenario->name, failures == 0 ? "passed" : "FAILED");
    std::fflush(stdout);
    ExitProcess(failures == 0 ? 0 : 1);
}

}  // namespace
