/*
 * Runs the main dialog modally as the whole program, and hands each run the dialog's sweep
 * operations.
 */
#include "tone_sweep_app.h"

#include "texts.h"
#include "tone_sweep_dlg.h"

BOOL ToneSweepApp::InitInstance() {
    WinApp::InitInstance();
    SetRegistryKey(widen(TEXT_REGISTRY_KEY).c_str());
    ToneSweepDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return FALSE;
}

SweepUiOps ToneSweepApp::SweepOps(ToneSweepDlg* dlg) {
    return dlg->SweepOps();
}
