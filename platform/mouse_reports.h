#pragma once

#include <atomic>
#include <cstdint>

// The mouse as the system reports it to a program that listens for it (raw input on Windows): the
// transitions of the buttons in each report. Reports and the key state name the physical buttons;
// the primary button, the one that clicks, is the right one for a user who swapped them in the
// mouse settings.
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

// Counts the presses of the primary button in the system's reports, for the input worker to
// take. Reports come in on one thread; the presses are taken on any.
class MouseReports {
public:
    // The transitions of one report, read with the buttons as the user has them at that moment.
    void Receive(std::uint16_t buttons, bool swapped);
    // The presses counted since the last call.
    int TakePresses() { return presses_.exchange(0); }

private:
    std::atomic<int> presses_{0};
};
