#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

// The mouse as the system reports it to a program that listens for it (raw input on Windows):
// each report a motion or a place, and the transitions of the buttons. Reports and the key state
// name the physical buttons; the primary button, the one that clicks, is the right one for a user
// who swapped them in the mouse settings.
enum class MouseButton { Left, Right };

inline constexpr MouseButton PrimaryButton(bool swapped) { return swapped ? MouseButton::Right : MouseButton::Left; }

// A report's transition bits, as raw input's usButtonFlags holds them.
namespace button_flags {
inline constexpr std::uint16_t kLeftDown = 0x0001;
inline constexpr std::uint16_t kLeftUp = 0x0002;
inline constexpr std::uint16_t kRightDown = 0x0004;
inline constexpr std::uint16_t kRightUp = 0x0008;
inline constexpr std::uint16_t kMiddleDown = 0x0010;
inline constexpr std::uint16_t kWheel = 0x0400;
} // namespace button_flags

struct MouseReport {
    // x and y are a place on the screen (a pen, a touch screen, a remote session), not a motion.
    bool absolute = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t buttons = 0;
};

// Counts the presses of the primary button in the system's reports, for the input worker to
// take, and tells which reports are worth waking it from rest for. Reports come in on one thread;
// the presses are taken on any.
class MouseReports {
public:
    // One report, read with the buttons as the user has them at that moment. True when it shows a
    // movement or a press of the primary button. A report of the mouse at rest (some mice send
    // them, and Wine does for a cursor moved to where it is), a release, another button or the
    // wheel is worth no wake: the tick it would bring finds nothing to do.
    bool Receive(const MouseReport& report, bool swapped);
    // The presses counted since the last call.
    int TakePresses() { return presses_.exchange(0); }

private:
    std::atomic<int> presses_{0};
    // The last place an absolute report gave; read and written on the reporting thread.
    std::optional<std::pair<std::int32_t, std::int32_t>> place_;
};
