#pragma once

#include "win_app.h"

class CSparkApp final : public CWinApp {
public:
    // The program's whole life: the hidden settings window, the tray icon and the workers come up,
    // the message loop runs until the window's end or a quit from outside, and the end of the
    // window stops the workers. A second start on the same desktop returns at once, and a request
    // for the usage box once the box is closed.
    BOOL InitInstance() override;
};

extern CSparkApp theApp;
