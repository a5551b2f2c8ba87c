// A test helper that runs in the same Wine desktop as the program under test and reports what
// the desktop shows: windows, their controls, the notification area. It also shows windows of its
// own for the program to draw over and acts on the desktop as other programs do. Every answer is
// one JSON object per line on stdout, in UTF-8.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <span>
#include <string>

#include "animator.h"
#include "button_taker.h"
#include "display.h"
#include "flasher.h"
#include "pattern_window.h"
#include "program_end.h"
#include "scene.h"
#include "text_measures.h"
#include "tray.h"
#include "window_reads.h"

namespace {

using Arguments = std::span<wchar_t* const>;

// What a command returns when its arguments do not fit it, before it does anything.
constexpr int kMisused = -1;

HWND ParseHandle(const wchar_t* text)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(text, nullptr, 0)));
}

int ParseInt(const wchar_t* text) { return std::wcstol(text, nullptr, 10); }

// Left, top, right and bottom, in that order.
RECT ParseRect(Arguments numbers)
{
    return {ParseInt(numbers[0]), ParseInt(numbers[1]), ParseInt(numbers[2]), ParseInt(numbers[3])};
}

struct Command {
    const wchar_t* name;
    const char* arguments; // as the usage names them
    std::size_t fewest;
    std::size_t most;
    int (*run)(Arguments);
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// In the order of the usage text.
constexpr Command kCommands[] = {
    {L"windows", "", 0, 0, [](Arguments) { return PrintWindows(); }},
    {L"children", "HWND", 1, 1, [](Arguments a) { return PrintChildren(ParseHandle(a[0])); }},
    {L"text-fit", "HWND", 1, 1, [](Arguments a) { return PrintTextFit(ParseHandle(a[0])); }},
    {L"tray", "", 0, 0, [](Arguments) { return PrintTray(); }},
    {L"flip", "", 0, 0, [](Arguments) { return TryFlip(); }},
    {L"caption-buttons", "HWND", 1, 1, [](Arguments a) { return PrintCaptionButtons(ParseHandle(a[0])); }},
    {L"menu-text-width", "TEXT...", 1, kAny, [](Arguments a) { return PrintMenuTextWidths(a); }},
    // The background of the trail tests, above every other window; "below", under every other.
    {L"pattern", "[below]", 0, 1,
     [](Arguments a) {
         if (!a.empty() && std::wstring(a[0]) != L"below") {
             return kMisused;
         }
         return RunPattern({WholeScreen(), a.empty() ? Layer::kTopmost : Layer::kBottom, false, false, 0});
     }},
    // A window that repaints itself with a new picture on each "paint", above the background.
    {L"painter", "L T R B", 4, 4,
     [](Arguments a) {
         return RunPattern({ParseRect(a), Layer::kNormal, false, false, 1});
     }},
    // A window that draws itself every 16 ms ("animated") or once ("still") and reports every
    // paint, erase and frame request it gets.
    {L"animator", "animated|still L T R B", 5, 5,
     [](Arguments a) { return RunAnimator(ParseRect(a.subspan(1)), std::wstring(a[0]) == L"animated"); }},
    {L"flasher", "L T R B", 4, 4, [](Arguments a) { return RunFlasher(ParseRect(a)); }},
    {L"display", "WIDTH HEIGHT", 2, 2, [](Arguments a) { return SetDisplayMode(ParseInt(a[0]), ParseInt(a[1])); }},
    // A fullscreen program: over the whole screen and every window, in the foreground from "show".
    {L"fullscreen", "", 0, 0,
     [](Arguments) {
         return RunPattern({WholeScreen(), Layer::kTopmost, true, true, 50});
     }},
    {L"foreground", "", 0, 0, [](Arguments) { return PrintForeground(); }},
    {L"wait-taskbar", "", 0, 0, [](Arguments) { return WaitForTaskbar(); }},
    {L"work-area", "", 0, 0, [](Arguments) { return PrintWorkArea(); }},
    {L"scene", "", 0, 0, [](Arguments) { return RunScene(); }},
    {L"post-quit", "HWND CODE", 2, 2,
     [](Arguments a) { return PostQuitToOwner(ParseHandle(a[0]), std::wcstoul(a[1], nullptr, 0)); }},
    {L"end-session", "HWND", 1, 1, [](Arguments a) { return EndSession(ParseHandle(a[0])); }},
    {L"busy-tray", "SECONDS", 1, 1, [](Arguments a) { return RunBusyTray(std::wcstoul(a[0], nullptr, 0)); }},
    {L"button-taker", "", 0, 0, [](Arguments) { return RunButtonTaker(); }},
};

// Every command with its arguments, " | " between them, in lines of at most 100 characters.
int PrintUsage()
{
    std::string text;
    std::string line = "usage: emberwisp_probe";
    for (const Command& command : kCommands) {
        std::string entry(command.name, command.name + std::wcslen(command.name));
        if (*command.arguments != '\0') {
            entry += std::string(" ") + command.arguments;
        }
        if (&command == kCommands) {
            line += " " + entry;
            continue;
        }
        if (line.size() + 3 + entry.size() > 100) {
            text += line + "\n";
            line = "      ";
        }
        line += " | " + entry;
    }
    std::fputs((text + line + "\n").c_str(), stderr);
    return 2;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 2) {
        return PrintUsage();
    }
    const Arguments arguments(argv + 2, static_cast<std::size_t>(argc - 2));
    for (const Command& command : kCommands) {
        if (std::wcscmp(argv[1], command.name) == 0 && arguments.size() >= command.fewest &&
            arguments.size() <= command.most) {
            const int result = command.run(arguments);
            return result == kMisused ? PrintUsage() : result;
        }
    }
    return PrintUsage();
}
