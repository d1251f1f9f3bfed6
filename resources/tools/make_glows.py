#!/usr/bin/env python3
"""Writes the two glow images into resources/: WhiteGlow.png (315 x 300) and
greenGlow.png (369 x 369).

A glow is one colour whose opacity falls off smoothly from the centre and reaches
zero before the image's edge, so the glow never shows a hard border whatever
rectangle it is stretched into. Only the standard library is used and the output is
byte-for-byte the same on every run.
"""

import math
import os
import struct
import zlib

OUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def glow_alpha(width, height, peak, spread):
    """Opacity 0..255 per pixel: a Gaussian-like falloff over an ellipse filling the
    image, multiplied by a window that is exactly zero at the ellipse's border."""
    rows = []
    cx, cy = (width - 1) / 2, (height - 1) / 2
    for y in range(height):
        row = bytearray()
        for x in range(width):
            dx, dy = (x - cx) / (width / 2), (y - cy) / (height / 2)
            r = math.sqrt(dx * dx + dy * dy)
            if r >= 1:
                row.append(0)
                continue
            window = (1 - r * r) ** 2
            value = peak * math.exp(-(r / spread) ** 2) * window
            row.append(max(0, min(255, int(round(value * 255)))))
        rows.append(row)
    return rows


def write_png(path, width, height, colour, alpha_rows):
    red, green, blue = colour
    raw = bytearray()
    for row in alpha_rows:
        raw.append(0)  # no filter
        for a in row:
            raw += bytes((red, green, blue, a))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def main():
    # Drawn over a selected mode button's icon, so it stays faint.
    write_png(os.path.join(OUT, "WhiteGlow.png"), 315, 300, (255, 255, 255),
              glow_alpha(315, 300, peak=0.34, spread=0.42))
    # The editor's bright green (greenActive), behind the "ALL" toggle and switch dots.
    write_png(os.path.join(OUT, "greenGlow.png"), 369, 369, (0, 255, 190),
              glow_alpha(369, 369, peak=0.62, spread=0.38))
    print("wrote 2 glows")


if __name__ == "__main__":
    main()
