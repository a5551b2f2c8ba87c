#pragma once

#include <windows.h>

#include <span>

// For every static text, push button and edit of a dialog of another process: what its text
// needs in the dialogs' font and the room the control gives it.
int PrintTextFit(HWND dialog);

// For each text, the width of its ink in the menu font, normal and bold.
int PrintMenuTextWidths(std::span<wchar_t* const> texts);
