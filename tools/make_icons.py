#!/usr/bin/env python3
"""Draws the program's icons, a glowing spark, and writes them as .ico files.

    python3 tools/make_icons.py [output directory, default res/]

The images are computed from a formula, so every run writes the same bytes:
  spark.ico           icon 128, the tray icon and the About box: 16, 20, 24, 32 and 48 pixels
                      square, 256 colours, so that the tray gets its small-icon size at 100 %,
                      125 %, 150 %, 200 % and 300 % without scaling
  settings_window.ico icon 133, the settings window: 32 x 32 in 16 and in 256 colours
"""

import math
import pathlib
import struct
import sys

SIZE = 32
SPARK_SIZES = (16, 20, 24, 32, 48)
# Pixels dimmer than this are left transparent by the mask.
VISIBLE = 0.12

# The 16 colours of the standard Windows palette.
VGA16 = [
    (0, 0, 0),
    (128, 0, 0),
    (0, 128, 0),
    (128, 128, 0),
    (0, 0, 128),
    (128, 0, 128),
    (0, 128, 128),
    (192, 192, 192),
    (128, 128, 128),
    (255, 0, 0),
    (0, 255, 0),
    (255, 255, 0),
    (0, 0, 255),
    (255, 0, 255),
    (0, 255, 255),
    (255, 255, 255),
]


def glow(x, y):
    """Brightness 0..1 of the spark at a pixel: a round halo with four long rays and four short."""
    dx = x - 15.5
    dy = y - 15.5
    r2 = dx * dx + dy * dy
    halo = math.exp(-r2 / 30.0)
    core = math.exp(-r2 / 4.0)
    ax, ay = abs(dx), abs(dy)
    rays = max(math.exp(-ay / 0.9 - ax / 7.0), math.exp(-ax / 0.9 - ay / 7.0))
    du, dv = abs(dx + dy) / math.sqrt(2), abs(dx - dy) / math.sqrt(2)
    diagonals = 0.7 * max(math.exp(-du / 0.8 - dv / 3.5), math.exp(-dv / 0.8 - du / 3.5))
    return min(1.0, 0.75 * halo + core + rays + diagonals)


def ember(t):
    """The colour of brightness t: black, deep red, orange, gold, then white at the centre."""
    stops = [
        (0.0, (0, 0, 0)),
        (0.12, (150, 30, 0)),
        (0.35, (235, 90, 10)),
        (0.6, (255, 170, 40)),
        (0.85, (255, 230, 120)),
        (1.0, (255, 255, 255)),
    ]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(round(a + (b - a) * f) for a, b in zip(c0, c1))
    return stops[-1][1]


def brightness_grid(size=SIZE):
    """The spark at the given size: each pixel takes the brightness at its centre, in the units of
    the 32-pixel drawing."""
    scale = SIZE / size
    return [
        [glow((x + 0.5) * scale - 0.5, (y + 0.5) * scale - 0.5) for x in range(size)]
        for y in range(size)
    ]


def nearest(colour, palette):
    return min(
        range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i]))
    )


def image(grid, bits):
    """One icon image as stored in an .ico: BITMAPINFOHEADER, palette, colour rows, mask rows."""
    size = len(grid)
    if bits == 8:
        palette = [ember(i / 255) for i in range(256)]
        index = lambda t: round(t * 255)
    else:
        palette = VGA16
        index = lambda t: nearest(ember(t), VGA16)

    colour_rows = []
    mask_rows = []
    for y in reversed(range(size)):  # bottom-up, as in a bitmap
        indices = []
        mask = 0
        for x in range(size):
            t = grid[y][x]
            if t < VISIBLE:
                indices.append(0)
                mask |= 1 << (size - 1 - x)
            else:
                indices.append(index(t))
        if bits == 8:
            colour_rows.append(bytes(indices))
        else:
            colour_rows.append(bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2)))
        # Mask rows are padded to 32 bits.
        mask_rows.append((mask << (31 - (size - 1) % 32)).to_bytes((size + 31) // 32 * 4, "big"))

    pixels = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, len(pixels), 0, 0, len(palette), 0
    )
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + table + pixels


def ico(images):
    """An .ico file holding the given (size, bits, image) triples."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        colours = 0 if bits == 8 else 1 << bits
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "res"
    grid = brightness_grid()
    full = image(grid, 8)
    spark = [(size, 8, image(brightness_grid(size), 8)) for size in SPARK_SIZES]
    (out_dir / "spark.ico").write_bytes(ico(spark))
    (out_dir / "settings_window.ico").write_bytes(ico([(SIZE, 4, image(grid, 4)), (SIZE, 8, full)]))


if __name__ == "__main__":
    main()
