#pragma once

// The mouse as the system reports it to a program. The key state names the physical buttons; the
// primary button, the one that clicks, is the right one for a user who swapped them in the mouse
// settings.
enum class MouseButton { Left, Right };

inline constexpr MouseButton PrimaryButton(bool swapped) { return swapped ? MouseButton::Right : MouseButton::Left; }
