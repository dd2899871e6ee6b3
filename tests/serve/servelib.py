"""What the server's tests share: a server on a free loopback port with its
log kept, multipart bodies, small pictures written here, and waiting on a
condition with a deadline."""
import http.client
import os
import re
import signal
import struct
import subprocess
import threading
import time
import uuid
import zlib

SERVE = os.environ["COVER_SERVE_PROGRAM"]


def wait_for(condition, seconds=10, step=0.02):
    """Polls `condition` until it is true or `seconds` pass; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def accept_queue(port):
    """Connections waiting in the accept queue of the socket listening on
    127.0.0.1:`port` (the receive-queue column of a listening socket in
    /proc/net/tcp), or None when nothing listens there."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == f"0100007F:{port:04X}" and fields[3] == "0A":
                return int(fields[4].split(":")[1], 16)
    return None


class Server:
    def __init__(self, *args, env=None):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **(env or {}))
        self.proc = subprocess.Popen([SERVE, "--listen", "127.0.0.1:0", *args], stderr=subprocess.PIPE, env=env)
        self.log = []
        line = self.proc.stderr.readline().decode()
        m = re.search(r"127\.0\.0\.1:(\d+)/", line)
        if not m:
            raise RuntimeError("server did not start: " + line)
        self.port = int(m.group(1))
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.proc.stderr:
            self.log.append(line.decode(errors="replace"))

    def logged(self, pattern):
        """Whether a log line matches the regular expression."""
        return any(re.search(pattern, line) for line in list(self.log))

    def request(self, method, path, body=None, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, dict((k.lower(), v) for k, v in r.getheaders()), data

    def status(self, field):
        """A field of /proc/PID/status in KiB (VmRSS, VmHWM)."""
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        code = self.proc.wait(timeout=30)
        self.proc.stderr.close()
        return code


def multipart(fields, files=()):
    boundary = uuid.uuid4().hex
    out = b""
    for name, value in fields:
        out += f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"\r\n\r\n".encode()
        out += (value if isinstance(value, bytes) else value.encode()) + b"\r\n"
    for name, data in files:
        out += f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"; filename=\"p\"\r\n".encode()
        out += b"Content-Type: application/octet-stream\r\n\r\n" + data + b"\r\n"
    out += f"--{boundary}--\r\n".encode()
    return out, {"Content-Type": "multipart/form-data; boundary=" + boundary}


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def tiny_png(width=40, height=30):
    """An RGB PNG with a gradient."""
    rows = b"".join(b"\0" + b"".join(bytes((x * 6 % 256, y * 8 % 256, 128)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + _chunk(b"IDAT", zlib.compress(rows)) + _chunk(b"IEND", b""))


def png_bomb(side=4096):
    """A grey PNG of side x side pixels in a few kilobytes: every row zeros."""
    rows = zlib.compressobj(9)
    data = b"".join(rows.compress(bytes(1 + side)) for _ in range(side)) + rows.flush()
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
            + _chunk(b"IDAT", data) + _chunk(b"IEND", b""))


def gif_frames(frames=1024, side=256):
    """A GIF whose screen is side x side, with `frames` frames of one pixel
    each: a few bytes a frame, a whole screen each once composited."""
    out = b"GIF89a" + struct.pack("<HHBBB", side, side, 0xF0, 0, 0) + b"\0\0\0\xff\xff\xff"
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0"
    # One pixel of colour 1, LZW with 2-bit codes: clear (4), 1, end (5) in
    # 3-bit codes packed from the low bit: 0x4C 0x01.
    pixel = b"\x02\x02\x4c\x01\0"
    for i in range(frames):
        out += b"\x21\xf9\x04\x04\x02\0\0\0"  # 20 ms, keep the frame
        out += b"\x2c" + struct.pack("<HHHHB", i % side, (i // side) % side, 1, 1, 0) + pixel
    return out + b"\x3b"
