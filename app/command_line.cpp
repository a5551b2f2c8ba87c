/*
 * Turns the command line into two flags and an optional display choice, then settles that choice
 * against the screen's format and the state of the desktop.
 */
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

CommandLine ReadCommandLine(const wchar_t* commandLine)
{
    static constexpr const wchar_t* kAsks[] = {L"/?", L"-?", L"/help", L"-h", L"--help"};
    CommandLine read;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        // There is no array to free here, and the defaults stand: no usage box, no try, no display
        // asked for.
        return read;
    }
    // The first one is the program's own name.
    for (int k = 1; k < count; ++k) {
        for (const wchar_t* ask : kAsks) {
            // Or-ed with the earlier result, so that a later argument cannot clear the flag.
            read.asksForUsage = read.asksForUsage || ::lstrcmpiW(arguments[k], ask) == 0;
        }
        if (::lstrcmpiW(arguments[k], L"/overlay") == 0) {
            read.display = SparkDisplay::Layer;
        } else if (::lstrcmpiW(arguments[k], L"/screen") == 0) {
            read.display = SparkDisplay::Screen;
        } else if (::lstrcmpiW(arguments[k], kTryScreenFlip) == 0) {
            read.triesScreenFlip = true;
        }
    }
    ::LocalFree(arguments);
    return read;
}

SparkDisplay ChooseSparkDisplay(const CommandLine& arguments, bool composited, const ScreenLayout& screen)
{
    if (!DrawableFormat(screen).Known()) {
        return LayerShowsOver(screen) ? SparkDisplay::Layer : SparkDisplay::Screen;
    }
    // With "/screen" a composited desktop still gives Screen; with neither switch it gives Layer.
    return arguments.display.value_or(composited ? SparkDisplay::Layer : SparkDisplay::Screen);
}
