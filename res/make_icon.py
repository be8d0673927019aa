#!/usr/bin/env python3
"""Writes the application icon (icon resource 128) as a Windows .ico file.

Usage: make_icon.py OUTPUT.ico

Nine images: 48, 32 and 16 pixels, each at 4, 8 and 24 bits per pixel. The
artwork is drawn from formulas alone, so the output is the same on every run:
a rounded dark-blue tile with a frequency-modulated wave across it, the sound
of the user voice that the program sweeps.
"""
import math
import struct
import sys

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)
SUPERSAMPLE = 4

# The sixteen colours of the standard 4-bit palette.
PALETTE_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# 8-bit palette: a 6x6x6 colour cube followed by 40 greys.
PALETTE_256 = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE_256 += [(round(i * 255 / 39),) * 3 for i in range(40)]


def wave_y(x):
    """The modulated wave, x and result in 0..1 of the tile."""
    t = 2.0 * math.pi * (1.5 * x - 0.25)
    return 0.5 - 0.25 * math.sin(t + 0.9 * math.sin(2.0 * t))


# The wave as a polyline, so that its thickness is measured across it.
CURVE = [(i / 400.0, wave_y(i / 400.0)) for i in range(401)]


def wave_distance(x, y, reach):
    """Distance from (x, y) to the wave, or reach when it is farther."""
    first = max(0, int((x - reach) * 400))
    last = min(400, int((x + reach) * 400) + 1)
    best = reach
    for cx, cy in CURVE[first:last + 1]:
        best = min(best, math.hypot(x - cx, y - cy))
    return best


def sample(x, y, size):
    """Colour and coverage (0 or 1) of one point of the tile, both in 0..1."""
    radius = 0.2
    cx = min(max(x, radius), 1.0 - radius)
    cy = min(max(y, radius), 1.0 - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius * radius:
        return (0.0, 0.0, 0.0), 0.0
    # Dark blue, lighter towards the top.
    base = (0.05, 0.10 + 0.15 * (1.0 - y), 0.35 + 0.30 * (1.0 - y))
    # The wave is at least about one pixel thick at every size.
    half = max(0.04, 0.75 / size)
    distance = wave_distance(x, y, 2 * half)
    if distance < half:
        return (1.0, 0.85, 0.2), 1.0
    if distance < 2 * half:
        glow = 1.0 - (distance - half) / half
        return tuple(b + (w - b) * 0.6 * glow for b, w in zip(base, (0.3, 0.9, 1.0))), 1.0
    return base, 1.0


def render(size):
    """Rows top first of ((r, g, b), opaque) pixels."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            total = [0.0, 0.0, 0.0]
            covered = 0.0
            for sy in range(n):
                for sx in range(n):
                    colour, cover = sample((px + (sx + 0.5) / n) / size,
                                           (py + (sy + 0.5) / n) / size, size)
                    covered += cover
                    for i in range(3):
                        total[i] += colour[i] * cover
            if covered * 2 < n * n:
                row.append(((0, 0, 0), False))
            else:
                row.append((tuple(min(255, round(255 * c / covered)) for c in total), True))
        rows.append(row)
    return rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def row_bytes(bits):
    return (bits + 31) // 32 * 4


def image(size, depth):
    """The device-independent bitmap of one icon image: header, palette,
    colour rows and transparency mask, rows bottom first."""
    pixels = render(size)
    palette = {4: PALETTE_16, 8: PALETTE_256, 24: []}[depth]
    colour_stride = row_bytes(size * depth)
    mask_stride = row_bytes(size)
    colours = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        if depth == 24:
            for (r, g, b), opaque in row:
                line += bytes((b, g, r)) if opaque else bytes(3)
        else:
            indices = [nearest(palette, c) if opaque else 0 for c, opaque in row]
            if depth == 8:
                line += bytes(indices)
            else:
                for i in range(0, size, 2):
                    line.append(indices[i] << 4 | indices[i + 1])
        colours += line + bytes(colour_stride - len(line))
        bits = bytearray(mask_stride)
        for x, (_, opaque) in enumerate(row):
            if not opaque:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, depth, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + bytes(colours) + bytes(mask), len(palette) if depth == 4 else 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    images = [(size, depth) + image(size, depth) for depth in DEPTHS for size in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, depth, data, colour_count in images:
        out += struct.pack('<BBBBHHII', size, size, colour_count, 0, 1, depth, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, _, data, _ in images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
