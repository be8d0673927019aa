// The main dialog (template 102): "作成" runs the tone sweep inside its
// handler, "end" stops a running sweep or else ends the program.
#ifndef VANTOR_TONE_SWEEP_DLG_H
#define VANTOR_TONE_SWEEP_DLG_H

#include "framework.h"
#include "sweep_job.h"

class ToneSweepDlg : public Dialog {
public:
    explicit ToneSweepDlg(HWND parent = nullptr);

    // Enter and Escape are not given to the dialog manager.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The sweep's user-interface operations on this dialog: message boxes
    // modal to it, the progress window owned by it and the application's
    // message pump.
    SweepUiOps SweepOps();

protected:
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnCreateClicked();
    void OnEndClicked();
    void OnClose();
    void OnDestroy();

private:
    void StopRun();

    HICON app_icon;
};

#endif
