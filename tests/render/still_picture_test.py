#!/usr/bin/env python3
"""A cover shows its illustration as a still picture: covermaker-render
decodes only an animation's first frame, fitted to the frame, so pictures
that declare vast screens or many frames cost little. Each row runs the
renderer once and compares its peak memory and CPU time with a cover
without a picture; a GIF whose frame decodes to no pixel is refused.

    COVER_RENDER_PROGRAM=... still_picture_test.py
"""
import os
import resource
import struct
import subprocess
import sys
import tempfile

R = os.environ["COVER_RENDER_PROGRAM"]
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
MIB = 1024 * 1024


def sub_blocks(data):
    out = b""
    for i in range(0, len(data), 255):
        out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    return out + b"\0"


def one_pixel(index):
    """LZW with minimum code size 2: clear, the index, end (3-bit codes)."""
    return (4 | index << 3 | 5 << 6).to_bytes(2, "little")


def gif(width, height, frames, size=0):
    """frames: (left, top, width, height, coded data); padded with a comment
    block to `size` bytes."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + bytes([0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0])
    for left, top, w, h, data in frames:
        out += b"\x21\xf9\x04\x00\x0a\x00\x00\x00"
        out += b"\x2c" + struct.pack("<HHHHB", left, top, w, h, 0) + b"\x02" + sub_blocks(data)
    if size > len(out) + 8:
        out += b"\x21\xfe" + sub_blocks(b"c" * (size - len(out) - 8))
    return out + b"\x3b"


def measured(args):
    """The run in a process of its own, so its peak is its own."""
    code = ("import resource,subprocess,sys\n"
            "p=subprocess.run(sys.argv[1:],capture_output=True,timeout=120)\n"
            "u=resource.getrusage(resource.RUSAGE_CHILDREN)\n"
            "sys.stdout.write('%d %d %f\\n' % (p.returncode, u.ru_maxrss * 1024, u.ru_utime + u.ru_stime))\n"
            "sys.stderr.write(p.stderr.decode(errors='replace'))\n")
    p = subprocess.run([sys.executable, "-c", code, R] + args, capture_output=True, timeout=180)
    status, rss, cpu = p.stdout.split()
    return int(status), p.stderr.decode(errors="replace"), int(rss), float(cpu)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as t:
        out = os.path.join(t, "cover.png")
        files = {
            # 4500x4500 screen (81 MB a frame) from 5 KB: three one-pixel frames.
            "5 KB GIF of a 4500x4500 screen": gif(4500, 4500, [(0, 0, 4500, 4500, one_pixel(1)),
                                                                (9, 9, 4400, 4400, one_pixel(2)),
                                                                (0, 0, 4500, 4500, one_pixel(3))], 5120),
            "GIF of 1,024 frames on 2000x2000": gif(2000, 2000, [(i % 97, i // 97, 1900, 1900, one_pixel(i % 4))
                                                                 for i in range(1024)], 30000),
        }
        paths = {}
        for name, data in files.items():
            paths[name] = os.path.join(t, "%d.gif" % len(paths))
            with open(paths[name], "wb") as f:
                f.write(data)
        paths["4 KB animated WebP on a 4096x4096 canvas"] = os.path.join(DATA, "animated-canvas-4096.webp")

        # Several runs of the plain cover: its smallest figures are the idle ones.
        idle = [measured(["-o", out]) for _ in range(3)]
        if any(r[0] != 0 for r in idle):
            print("FAIL: the plain cover: " + idle[0][1])
            return 1
        idle_rss = min(r[2] for r in idle)
        idle_cpu = min(r[3] for r in idle)
        print("%-44s %8s %8s" % ("picture", "+MiB", "+ms CPU"))
        print("%-44s %8.1f %8.0f  (idle: %.1f MiB, %.0f ms)" % ("none", 0, 0, idle_rss / MIB, idle_cpu * 1000))
        for name, path in paths.items():
            status, err, rss, cpu = min((measured(["-o", out, "-i", path]) for _ in range(2)), key=lambda r: r[3])
            extra, cpu_ms = (rss - idle_rss) / MIB, (cpu - idle_cpu) * 1000
            print("%-44s %8.1f %8.0f" % (name, extra, cpu_ms))
            if status != 0:
                print("FAIL: %s: exit status %d: %s" % (name, status, err))
                failures += 1
            if extra >= 64:
                print("FAIL: %s: %.1f MiB above the plain cover" % (name, extra))
                failures += 1
            # CPU time is what the picture costs; the bound leaves room for
            # a loaded machine (an idle one needs well under 100 ms).
            if cpu_ms >= 300:
                print("FAIL: %s: %.0f ms of CPU above the plain cover" % (name, cpu_ms))
                failures += 1

        # A frame whose first code is invalid decodes to no pixel: no picture.
        bad = os.path.join(t, "no-pixel.gif")
        with open(bad, "wb") as f:
            f.write(gif(4, 4, [(0, 0, 4, 4, bytes([7 | 5 << 3]))]))
        if os.path.exists(out):
            os.remove(out)
        status, err, _, _ = measured(["-o", out, "-i", bad])
        if status != 1 or "no-pixel.gif: the picture's data is damaged (no frame" not in err:
            print("FAIL: a GIF of no pixel: exit status %d: %s" % (status, err))
            failures += 1
        if os.path.exists(out):
            print("FAIL: a GIF of no pixel: a cover was written")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
