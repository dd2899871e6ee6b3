#!/usr/bin/env python3
"""Finds a rendered cover on a screenshot and compares them pixel by pixel.

  screen_canvas.py SHOT.ppm COVER.png WIN_X WIN_Y

The cover (a PNG the renderer wrote) is looked for inside the window whose
top-left corner is at WIN_X, WIN_Y on the screen: its place in the window
depends on the frame the skin draws, so every offset up to 64 px across and
128 px down is tried against the cover's first row, then the whole cover is
compared there. Exit 0 and the offset printed when every pixel is the same;
exit 1 with the count of differing pixels at the best place otherwise.
Reads binary PPM (as ImageMagick's import writes it) and 8-bit RGB or RGBA
PNG without interlacing (as Qt writes it); nothing else is needed.
"""
import os
import struct
import sys
import zlib

# The screenshot reader the end-to-end scripts use.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from pixels import Shot  # noqa: E402


def read_ppm(path):
    shot = Shot(path)
    return shot.width, shot.height, shot.region(0, 0, shot.width, shot.height)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: only 8-bit RGB/RGBA PNG without interlacing is read here")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        previous = line
        rows.append(bytes(line) if bpp == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return width, height, rows


def main():
    shot_path, cover_path, win_x, win_y = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    sw, sh, shot = read_ppm(shot_path)
    cw, ch, cover = read_png(cover_path)
    best = None
    for dy in range(0, 129):
        for dx in range(0, 65):
            x, y = win_x + dx, win_y + dy
            if x < 0 or y < 0 or x + cw > sw or y + ch > sh:
                continue
            if shot[y][x * 3:(x + cw) * 3] != cover[0]:
                continue
            differ = 0
            for r in range(ch):
                a, b = shot[y + r][x * 3:(x + cw) * 3], cover[r]
                if a != b:
                    differ += sum(1 for i in range(0, cw * 3, 3) if a[i:i + 3] != b[i:i + 3])
            if best is None or differ < best[0]:
                best = (differ, dx, dy)
            if differ == 0:
                print(dx, dy)
                return 0
    if best is None:
        print("the cover's first row is nowhere in the window", file=sys.stderr)
    else:
        print(f"{best[0]} pixels differ at the best place, {best[1]},{best[2]} in the window", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
