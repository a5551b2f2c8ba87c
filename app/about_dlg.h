#pragma once

#include "dialog.h"

// The About box: name, version, the team, the web address and the rights notice.
class CAboutDlg final : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(bool saveAndValidate) override;
};

// Opens a new About box and returns when the user closes it.
void ShowAboutBox();
