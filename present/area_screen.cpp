#include "area_screen.h"

namespace {

// The top `bits` of an 8-bit channel, the rest filled by repeating them.
int Expanded(int channel, int bits)
{
    int value = channel & (0xFF << (8 - bits)) & 0xFF;
    for (int filled = bits; filled < 8; filled += bits) {
        value |= value >> bits;
    }
    return value;
}

ColorRef ChannelMask(int bits) { return (0xFFu << (8 - bits)) & 0xFFu; }

} // namespace

ColorRef ScreenFormat::Stored(ColorRef color) const
{
    return MakeColor(Expanded(RedOf(color), redBits), Expanded(GreenOf(color), greenBits),
                     Expanded(BlueOf(color), blueBits));
}

// The top byte is no channel and must agree too: it tells kInvalidColor from white.
ColorRef ScreenFormat::Mask() const
{
    return 0xFF000000u | ChannelMask(redBits) | ChannelMask(greenBits) << 8 | ChannelMask(blueBits) << 16;
}
