#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "json_line.h"

// A window's handle as the JSON lines give it.
long long Handle(HWND hwnd);

// The text of a window, also of a control of another process.
std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);

// A window's handle, class, text, state, rectangles and styles, to be added to.
Json Describe(HWND hwnd);

// One line per top-level window, with its owner, the name and id of the process it belongs to and
// its NonRudeHWND property (0 where it has none).
int PrintWindows();
// One line per child window of `parent`, at any depth, with its id, its parent and, for buttons,
// whether it is checked.
int PrintChildren(HWND parent);
// The foreground window, the focus of its thread and its X window.
int PrintForeground();
int WaitForTaskbar();
// Where a window's minimise and close buttons are.
int PrintCaptionButtons(HWND hwnd);
