// The progress window of a sweep: a modeless dialog (template 129) driven by
// ProgressDlgProc alone. WM_COMMAND with exactly IDOK redraws the estimate;
// every other command, the close box and the window's destruction ask the
// running sweep to stop.
#ifndef VANTOR_PROGRESS_DLG_H
#define VANTOR_PROGRESS_DLG_H

#include <windows.h>

INT_PTR CALLBACK ProgressDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Closes a progress window; the close_progress of the sweep's operations.
void CloseProgressDlg(void* context, void* progress);

#endif
