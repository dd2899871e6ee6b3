#!/usr/bin/env python3
"""Screenshot arithmetic for the end-to-end scripts (no image library
needed: ImageMagick's `import` takes the shot as PPM, or `convert` turns
another format into PPM).

  pixels.py origin SHOT WIN_X WIN_Y
      prints "X Y": the screen position of the main window's client area,
      found from the white inside of the edit box 编辑框6 (client rectangle
      576,376 232x32 with a 2-pixel edge), whatever frame a skin draws.
  pixels.py differ SHOT_A SHOT_B X Y W H
      exit 0 when the two shots differ inside the screen rectangle.
  pixels.py same SHOT_A SHOT_B X Y W H
      exit 0 when they are identical there.
  pixels.py colour SHOT X Y
      prints "R G B" at a screen point.
  pixels.py darkest SHOT X Y W H
      prints the lowest grey level inside the rectangle.
  pixels.py compare PICTURE SHOT X Y [RADIUS]
      prints "W H LARGEST MEAN DX DY": the picture's size, and the largest
      and the mean difference of any channel between it and the shot's
      pixels with the picture's top left at screen X+DX,Y+DY, the place
      within RADIUS (default 0) of X,Y where it matches best.
"""
import subprocess
import sys


class Shot:
    def __init__(self, path):
        if path.endswith(".ppm"):
            with open(path, "rb") as f:
                data = f.read()
        else:
            data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        # P6 header: magic, width, height, maxval, each followed by white space.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("unexpected image format from convert")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos:pos + self.width * self.height * 3]

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x, y, w, h):
        return [self.pixels[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]


WHITE = (255, 255, 255)


def client_origin(shot, win_x, win_y):
    # Edit box 6: its top strip (rows 2..9 inside the edge) is white across
    # the whole inside, the edge itself isn't, nor is the window around it.
    left, top, width = 576, 376, 232
    for dy in range(0, 80):
        for dx in range(0, 40):
            x0, y0 = win_x + dx + left, win_y + dy + top
            if x0 + width >= shot.width or y0 + 12 >= shot.height:
                continue
            if shot.rgb(x0 + 2, y0 + 3) != WHITE or shot.rgb(x0 - 1, y0 + 3) == WHITE:
                continue
            if shot.rgb(x0 + 2, y0) == WHITE or shot.rgb(x0 + width - 3, y0 + 3) != WHITE:
                continue
            if all(shot.rgb(x, y0 + 3) == WHITE for x in range(x0 + 2, x0 + width - 2)):
                return win_x + dx, win_y + dy
    return None


def main(argv):
    cmd = argv[1]
    if cmd == "origin":
        found = client_origin(Shot(argv[2]), int(argv[3]), int(argv[4]))
        if not found:
            print("client area not found", file=sys.stderr)
            return 1
        print(*found)
        return 0
    if cmd in ("differ", "same"):
        a, b = Shot(argv[2]), Shot(argv[3])
        x, y, w, h = map(int, argv[4:8])
        equal = a.region(x, y, w, h) == b.region(x, y, w, h)
        return 0 if equal == (cmd == "same") else 1
    if cmd == "colour":
        print(*Shot(argv[2]).rgb(int(argv[3]), int(argv[4])))
        return 0
    if cmd == "darkest":
        shot = Shot(argv[2])
        x, y, w, h = map(int, argv[3:7])
        grey = min((r * 299 + g * 587 + b * 114) // 1000
                   for yy in range(y, y + h) for xx in range(x, x + w)
                   for r, g, b in [shot.rgb(xx, yy)])
        print(grey)
        return 0
    if cmd == "compare":
        pic, shot = Shot(argv[2]), Shot(argv[3])
        x, y = int(argv[4]), int(argv[5])
        radius = int(argv[6]) if len(argv) > 6 else 0

        def difference(dx, dy, step):
            largest, total, n = 0, 0, 0
            for row in range(0, pic.height, step):
                a = pic.region(0, row, pic.width, 1)[0]
                b = shot.region(x + dx, y + dy + row, pic.width, 1)[0]
                for p, q in zip(a[::step], b[::step]):
                    d = abs(p - q)
                    total += d
                    largest = max(largest, d)
                    n += 1
            return largest, total / max(n, 1)

        places = [(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)
                  if 0 <= x + dx and x + dx + pic.width <= shot.width
                  and 0 <= y + dy and y + dy + pic.height <= shot.height]
        if not places:
            print("the picture reaches beyond the shot", file=sys.stderr)
            return 1
        # A sparse look finds the place; the whole picture is compared there.
        dx, dy = min(places, key=lambda p: difference(p[0], p[1], 7)[1])
        largest, mean = difference(dx, dy, 1)
        print(pic.width, pic.height, largest, round(mean, 3), dx, dy)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
