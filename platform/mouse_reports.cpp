/*
 * Turns one report into a wake decision and counts primary presses on the way.
 */
#include "mouse_reports.h"

bool MouseReports::Receive(const MouseReport& report, bool swapped)
{
    const std::uint16_t down = PrimaryButton(swapped) == MouseButton::Left ? button_flags::kLeftDown
                                                                           : button_flags::kRightDown;
    const bool pressed = (report.buttons & down) != 0;
    if (pressed) {
        ++presses_;
    }
    bool moved = report.x != 0 || report.y != 0;
    if (report.absolute) {
        const std::pair place{report.x, report.y};
        // Here (0, 0) is a place like another; the first one differs from the still empty place_
        // and counts as a move.
        moved = place_ != place;
        place_ = place;
    }
    return moved || pressed;
}
