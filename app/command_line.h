#pragma once

#include <optional>

#include "win32_platform.h"

// The program's arguments, read once at its start. Every argument it does not know is ignored.
struct CommandLine {
    // One of /?, -?, /help, -h or --help, in any case: the usage box alone.
    bool asksForUsage = false;
    // "/overlay" or "/screen" in any case, the last one if both are given.
    std::optional<SparkDisplay> display;
};

CommandLine ReadCommandLine(const wchar_t* commandLine);

// Where the sparks are shown: as asked, or else on the layer where the desktop is composited.
SparkDisplay ChooseSparkDisplay(const CommandLine& arguments, bool composited);
inline SparkDisplay ChooseSparkDisplay(const wchar_t* commandLine, bool composited)
{
    return ChooseSparkDisplay(ReadCommandLine(commandLine), composited);
}
