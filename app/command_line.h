#pragma once

#include <optional>

#include "win32_platform.h"
#include "win32_screen_layout.h"

// The program's arguments, read once at its start. Every argument it does not know is ignored.
struct CommandLine {
    // One of /?, -?, /help, -h or --help, in any case: the usage box alone.
    bool asksForUsage = false;
    // "/overlay" or "/screen" in any case, the last one if both are given.
    std::optional<SparkDisplay> display;
    // kTryScreenFlip, given only by the program itself: the try alone.
    bool triesScreenFlip = false;
};

CommandLine ReadCommandLine(const wchar_t* commandLine);

// Where the sparks are shown: as asked, or else on the layer where the desktop is composited. On a
// screen of a format they may not be drawn in (DrawableFormat) the screen decides, whatever was
// asked: on the layer where one shows over it (LayerShowsOver), else on the screen, where nothing
// is drawn while its format stays so.
SparkDisplay ChooseSparkDisplay(const CommandLine& arguments, bool composited, const ScreenLayout& screen);
