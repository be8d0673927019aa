#include "progress_dlg.h"

#include "framework.h"
#include "resource.h"
#include "sweep_job.h"

void CloseProgressDlg(void*, void* progress) {
    DestroyWindow(static_cast<HWND>(progress));
}

// The view's own cancel: the stop every front end makes; a window that is
// not the run's view (the run has ended) just goes.
static void StopFromProgressDlg(HWND hwnd) {
    const bool run_view = g_progress_wnd == hwnd;
    sweep_request_stop(nullptr, CloseProgressDlg);
    if (!run_view) {
        DestroyWindow(hwnd);
    }
}

INT_PTR CALLBACK ProgressDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ShowWindow(hwnd, SW_SHOW);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            SetWindowTextW(GetDlgItem(hwnd, IDC_PROGRESS_TEXT),
                           widen(progress_text(g_remaining_seconds).c_str()).c_str());
        } else {
            StopFromProgressDlg(hwnd);
        }
        return TRUE;
    case WM_CLOSE:
        StopFromProgressDlg(hwnd);
        return TRUE;
    case WM_DESTROY:
        g_cancel = 1;
        // Nobody may refresh or close a window that is gone.
        if (g_progress_wnd == hwnd) {
            g_progress_wnd = nullptr;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
