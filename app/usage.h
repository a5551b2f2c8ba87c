#pragma once

#include <windows.h>

// Whether the command line asks for the usage box: one of its arguments is /?, -?, /help, -h or
// --help, in any case. Every other argument leaves the program to run as it would without it.
bool AsksForUsage(const wchar_t* commandLine);

// The usage box: the two arguments that choose how the sparks show, and what each does.
void ShowUsage();
