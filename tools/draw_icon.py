#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the fundLupe window icon (a red fish on green), 32x32: as raw RGB pixels in a C++
header for the window (nothing to decode at start-up), and as SVG and PNG for the desktop."""
import struct
import sys
import zlib

W = H = 32
PALETTE = {
    ".": "#2E8B3A",  # green ground
    ",": "#3FA34D",  # lighter green ripple
    "o": "#D42020",  # red body
    "O": "#F05A4A",  # red highlight
    "x": "#7A0C0C",  # dark red outline
    "w": "#FFFFFF",  # eye white
    "k": "#000000",  # pupil
    "b": "#B8E0F0",  # bubble
}


def body(x, y):
    return ((x - 13.5) / 10.5) ** 2 + ((y - 16) / 7.0) ** 2


def draw():
    px = [["." for _ in range(W)] for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if (y in (5, 27) and 3 <= x <= 28) and (x // 3) % 2 == 0:
                px[y][x] = ","
            inside_tail = 22 <= x <= 29 and abs(y - 16) <= (x - 21) * 0.9
            d = body(x, y)
            if d <= 1.0 or inside_tail:
                px[y][x] = "o"
                if d <= 1.0 and y < 14 and d > 0.35:
                    px[y][x] = "O"
    # outline
    shape = [[px[y][x] in "oO" for x in range(W)] for y in range(H)]
    for y in range(H):
        for x in range(W):
            if shape[y][x] and any(
                not (0 <= y + dy < H and 0 <= x + dx < W and shape[y + dy][x + dx])
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            ):
                px[y][x] = "x"
    # eye, mouth, gill and fin
    for x, y in ((7, 14), (8, 14), (7, 13), (8, 13)):
        px[y][x] = "w"
    px[14][8] = "k"
    px[17][3] = "x"
    for y in range(14, 20):
        px[y][12] = "x"
    for x in range(13, 18):
        px[9 - (x - 13) // 2][x] = "x"
    # bubbles
    for x, y in ((4, 9), (2, 5), (5, 3)):
        px[y][x] = "b"
    return px


def cpp_header(px):
    data = b"".join(bytes.fromhex(PALETTE[c][1:]) for row in px for c in row)
    lines = ["// SPDX-License-Identifier: GPL-3.0-or-later",
             "// The window icon, 32 x 32 pixels, 8-bit RGB, row by row. Written by tools/draw_icon.py:",
             "// change the drawing there, not these bytes.",
             "#pragma once", "", f"inline constexpr int kFundLupeIconSize = {W};",
             "inline constexpr unsigned char kFundLupeIconRgb[] = {"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines) + "\n"


def svg(px):
    rects = []
    for y, row in enumerate(px):
        x = 0
        while x < W:
            c = row[x]
            run = 1
            while x + run < W and row[x + run] == c:
                run += 1
            rects.append(f'<rect x="{x}" y="{y}" width="{run}" height="1" fill="{PALETTE[c]}"/>')
            x += run
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32" '
            'shape-rendering="crispEdges">\n<!-- SPDX-License-Identifier: GPL-3.0-or-later -->\n' +
            "\n".join(rects) + "\n</svg>\n")


def png(px):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b""
    for row in px:
        rows += b"\0" + b"".join(bytes.fromhex(PALETTE[c][1:]) for c in row)
    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    # usage: draw_icon.py ICON.h [ICON.svg [ICON.png]]
    picture = draw()
    open(sys.argv[1], "w").write(cpp_header(picture))
    if len(sys.argv) > 2:
        open(sys.argv[2], "w").write(svg(picture))
    if len(sys.argv) > 3:
        open(sys.argv[3], "wb").write(png(picture))
