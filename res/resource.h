// Identifiers of the Windows program's resources and controls.
#ifndef VANTOR_RESOURCE_H
#define VANTOR_RESOURCE_H

#define IDD_TONE_SWEEP 102
#define IDR_MAINFRAME 128
#define IDD_PROGRESS 129
#define IDC_CANCEL_RUN 1001
#define IDC_CREATE 1002
#define IDC_END 1003
// The progress window's text is the dialog's one static control without an
// identifier of its own.
#define IDC_PROGRESS_TEXT -1

#endif
