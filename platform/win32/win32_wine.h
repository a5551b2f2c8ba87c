#pragma once

// Whether the program runs under Wine, whose display differs from Windows' in ways the platform
// works around; the one place that asks.
bool RunningUnderWine();
