#!/usr/bin/env python3
"""Draws the application icon (a rounded square with a check mark) as PNG files at the sizes the
package ships, using only the standard library. Run from this folder: ./make-icons.py"""
import math
import struct
import zlib

BASE = 256
SAMPLES = 4  # per axis, for anti-aliasing
TOP = (79, 70, 229)
BOTTOM = (124, 58, 237)
RADIUS = 56
CHECK = [(70, 132), (112, 174), (190, 88)]
STROKE = 26


def inside_rounded_square(x, y):
    margin = 8
    lo, hi = margin + RADIUS, BASE - margin - RADIUS
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    if margin <= x <= BASE - margin and margin <= y <= BASE - margin:
        return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2
    return False


def distance_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def on_check(x, y):
    return min(distance_to_segment(x, y, CHECK[i], CHECK[i + 1]) for i in range(len(CHECK) - 1)) <= STROKE / 2


def render():
    pixels = []
    for row in range(BASE):
        line = []
        for col in range(BASE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = col + (sx + 0.5) / SAMPLES
                    y = row + (sy + 0.5) / SAMPLES
                    if not inside_rounded_square(x, y):
                        continue
                    if on_check(x, y):
                        colour = (255, 255, 255)
                    else:
                        t = y / BASE
                        colour = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = SAMPLES * SAMPLES
            line.append((r / a if a else 0, g / a if a else 0, b / a if a else 0, 255 * a / n))
        pixels.append(line)
    return pixels


def downscale(pixels, size):
    step = BASE // size
    out = []
    for row in range(size):
        line = []
        for col in range(size):
            block = [pixels[row * step + dy][col * step + dx] for dy in range(step) for dx in range(step)]
            alpha = sum(p[3] for p in block)
            if alpha == 0:
                line.append((0, 0, 0, 0))
                continue
            line.append(tuple(sum(p[i] * p[3] for p in block) / alpha for i in range(3)) + (alpha / len(block),))
        out.append(line)
    return out


def write_png(path, pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(int(round(v)) for p in line for v in p) for line in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    full = render()
    write_png("128x128@2x.png", full)
    write_png("128x128.png", downscale(full, 128))
    write_png("32x32.png", downscale(full, 32))
