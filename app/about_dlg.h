#pragma once

#include "dialog.h"

// The About box: name, version, the team, the web address and the rights notice.
class CAboutDlg final : public CDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
};

// Opens the About box and returns when the user closes it; while one is open, brings that one to
// the front and returns at once.
void ShowAboutBox();
