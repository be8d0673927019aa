#include "progress_dlg.h"

#include "framework.h"
#include "resource.h"
#include "sweep_job.h"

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
            g_cancel = 1;
            DestroyWindow(hwnd);
        }
        return TRUE;
    case WM_CLOSE:
        g_cancel = 1;
        DestroyWindow(hwnd);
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
