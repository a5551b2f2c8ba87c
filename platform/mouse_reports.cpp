#include "mouse_reports.h"

void MouseReports::Receive(std::uint16_t buttons, bool swapped)
{
    const std::uint16_t down = PrimaryButton(swapped) == MouseButton::Left ? button_flags::kLeftDown
                                                                           : button_flags::kRightDown;
    if ((buttons & down) != 0) {
        ++presses_;
    }
}
