#pragma once

#include <windows.h>

// The usage box: the two arguments that choose how the sparks show, and what each does.
void ShowUsage();
