// The application object: shows the main dialog modally and ends the
// program when it closes.
#ifndef VANTOR_TONE_SWEEP_APP_H
#define VANTOR_TONE_SWEEP_APP_H

#include "framework.h"
#include "sweep_job.h"

class ToneSweepDlg;

class ToneSweepApp : public WinApp {
public:
    // Runs the main dialog; FALSE, so that the program ends with it.
    BOOL InitInstance() override;
    // The user-interface operations of the runs that dlg starts; a test
    // build holds the job at its ticks through them.
    virtual SweepUiOps SweepOps(ToneSweepDlg* dlg);
};

#endif
