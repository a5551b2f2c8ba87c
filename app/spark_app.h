#pragma once

#include "win_app.h"

class CSparkApp final : public CWinApp {
public:
    // The program's whole life: the hidden settings window, the tray icon and the workers come up,
    // the message loop runs until the window is destroyed, then the workers are stopped.
    BOOL InitInstance() override;
};

extern CSparkApp theApp;
