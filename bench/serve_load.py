#!/usr/bin/env python3
"""Load and fault benchmark of covermaker-serve, on 127.0.0.1 only, bounded
in requests and in time (every phase stops after its count or its seconds,
whichever comes first).

  serve_load.py SERVE_PROGRAM [--quick]

Prints covers/s, covers per CPU-second of the server and latency
percentiles (p50, p95, p99) at 1, 8, 64 and 256 concurrent clients
for cached texts (the same address again) and new texts (each request
different: one text, or all six), the same with a 12-megapixel JPEG posted,
what slow and abandoned clients do to the others (32 stalled, and 1,000
sending a header line every half second from 50 addresses), covers per
CPU-second beside a stream of picture bombs (4096 x 4096 PNGs of 50 kB),
and the server's RSS before and after 10,000 requests, all with one server
process; then the
text-only rows again with --workers set to the number of cores (the CPU
counted is that of every worker). The photo is made by ImageMagick if
present, else the posted-picture rows are left out.
"""
import http.client
import os
import re
import resource
import selectors
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid
import zlib

SERVE = sys.argv[1]
QUICK = "--quick" in sys.argv
PHASE_SECONDS = 8 if QUICK else 20


def start_server(*args, workers=1):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    port = 0
    if workers > 1:
        # Workers share a fixed port: take one the kernel has just given out.
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        args = (*args, "--workers", str(workers))
    proc = subprocess.Popen([SERVE, "--listen", f"127.0.0.1:{port}", *args], stderr=subprocess.PIPE, env=env)
    for _ in range(workers):
        port = int(re.search(r"127\.0\.0\.1:(\d+)/", proc.stderr.readline().decode()).group(1))
    threading.Thread(target=lambda: [None for _ in proc.stderr], daemon=True).start()
    return proc, port


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def cpu_seconds(pid):
    """CPU time of the process and of its children that are still running
    (the workers under --workers)."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(entry) == pid or int(fields[1]) == pid:
            total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def multipart(fields, files):
    boundary = uuid.uuid4().hex
    out = b""
    for name, value in fields:
        out += f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"\r\n\r\n{value}\r\n".encode()
    for name, data in files:
        out += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"; filename=\"p.jpg\"\r\n"
                f"Content-Type: image/jpeg\r\n\r\n").encode() + data + b"\r\n"
    out += f"--{boundary}--\r\n".encode()
    return out, {"Content-Type": "multipart/form-data; boundary=" + boundary}


def run_load(port, clients, total, make_request, seconds=PHASE_SECONDS):
    """`clients` threads, each on its own keep-alive connection, until
    `total` requests are done or `seconds` pass."""
    lock = threading.Lock()
    latencies, statuses = [], {}
    counter = [0]
    deadline = time.monotonic() + seconds

    def worker():
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        while True:
            with lock:
                if counter[0] >= total or time.monotonic() > deadline:
                    break
                n = counter[0]
                counter[0] += 1
            method, path, body, headers = make_request(n)
            t0 = time.perf_counter()
            try:
                conn.request(method, path, body=body, headers=headers)
                r = conn.getresponse()
                r.read()
                status = r.status
                if r.getheader("Connection", "").lower() == "close":
                    conn.close()
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            except (OSError, http.client.HTTPException):
                status = "conn"
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            dt = time.perf_counter() - t0
            with lock:
                latencies.append(dt)
                statuses[status] = statuses.get(status, 0) + 1
        conn.close()

    t0 = time.perf_counter()
    threads = [threading.Thread(target=worker) for _ in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wall = time.perf_counter() - t0
    latencies.sort()

    def pct(p):
        return latencies[min(len(latencies) - 1, int(p / 100 * len(latencies)))] * 1000 if latencies else 0

    return {"n": len(latencies), "rate": len(latencies) / wall, "p50": pct(50), "p95": pct(95), "p99": pct(99),
            "max": latencies[-1] * 1000 if latencies else 0, "statuses": statuses}


def row(name, clients, r, cpu=None, procs=1):
    errors = {k: v for k, v in r["statuses"].items() if k not in (200,)}
    per_core = f"{r['n'] / cpu:8.1f}" if cpu else "       -"
    print(f"{name:<28}{procs:>5}{clients:>4}{r['n']:>7}{r['rate']:>9.1f}{per_core}{r['p50']:>9.1f}{r['p95']:>9.1f}{r['p99']:>9.1f}{r['max']:>9.1f}  {errors or 'none'}")


def cached(n):
    return "GET", "/cover.png?subject=%E6%95%B0%E5%AD%A6", None, {}


def fresh(n):
    return "GET", f"/cover.png?subject=s{uuid.uuid4().hex[:12]}", None, {}


def fresh_all(n):
    # Every text new: a cover that shares fewer rows with the one before.
    texts = "&".join(f"{k}={k[0]}{uuid.uuid4().hex[:8]}" for k in
                     ("approval", "subject", "volume", "course", "editors", "publisher"))
    return "GET", "/cover.png?" + texts, None, {}


def fresh_2x(n):
    # A new text at twice the size (scale=2, 1120x1632), for the cost of a
    # sharp cover beside a 1x one.
    return "GET", f"/cover.png?scale=2&subject=s{uuid.uuid4().hex[:12]}", None, {}


def text_rows(proc, port, procs):
    for clients in (1, 8, 64, 256):
        c0 = cpu_seconds(proc.pid)
        r = run_load(port, clients, 3000 if not QUICK else 800, cached)
        row("GET cached texts", clients, r, cpu_seconds(proc.pid) - c0, procs)
    for name, make in (("GET new texts", fresh), ("GET six new texts", fresh_all), ("GET new texts, 2x", fresh_2x)):
        for clients in (1, 8, 64, 256):
            c0 = cpu_seconds(proc.pid)
            r = run_load(port, clients, 1000 if not QUICK else 300, make)
            row(name, clients, r, cpu_seconds(proc.pid) - c0, procs)


def png_bomb(side=4096):
    """A grey PNG of side x side pixels in some 50 kB."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    z = zlib.compressobj(9)
    data = b"".join(z.compress(bytes(1 + side)) for _ in range(side)) + z.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def slow_clients(port, count, addresses=50):
    """`count` connections from 127.0.1.1-50 that sent half a request; a
    thread sends each a header line every half second. Returns a stop
    function."""
    socks = []
    for i in range(count):
        s = socket.socket()
        s.bind((f"127.0.1.{1 + i % addresses}", 0))
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        socks.append(s)
    sel = selectors.DefaultSelector()
    for s in socks:
        sel.register(s, selectors.EVENT_WRITE)
    pending, deadline = len(socks), time.monotonic() + 20
    while pending and time.monotonic() < deadline:
        for key, _ in sel.select(timeout=1):
            key.fileobj.send(b"GET /cover.png HTTP/1.1\r\nHost: x\r\n")
            sel.unregister(key.fileobj)
            pending -= 1
    sel.close()
    running = [True]

    def trickle():
        while running[0]:
            for s in socks:
                try:
                    s.send(b"X-Slow: 1\r\n")
                except OSError:
                    pass
            time.sleep(0.5)

    t = threading.Thread(target=trickle)
    t.start()

    def stop():
        running[0] = False
        t.join()
        for s in socks:
            s.close()
    return stop


def attack_rows(proc, port):
    # Slow clients hold connections within their 10 s header deadline; the
    # rows run inside it.
    stop = slow_clients(port, 1000)
    try:
        r = run_load(port, 8, 2000, cached, seconds=3)
        row("cached, beside 1000 slow", 8, r)
        r = run_load(port, 8, 300, fresh, seconds=3)
        row("new text, beside 1000 slow", 8, r)
    finally:
        stop()
    # Picture bombs posted four at a time without pause beside new covers:
    # covers per CPU-second counts the new covers, the bombs' cost included.
    bomb = png_bomb()
    body, headers = multipart([("subject", "炸弹")], [("picture", bomb)])
    bombs, running = {}, [True]

    def bomber():
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        while running[0]:
            try:
                conn.request("POST", "/cover", body=body, headers=headers)
                r = conn.getresponse()
                r.read()
                bombs[r.status] = bombs.get(r.status, 0) + 1
            except (OSError, http.client.HTTPException):
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        conn.close()

    threads = [threading.Thread(target=bomber) for _ in range(4)]
    for t in threads:
        t.start()
    c0 = cpu_seconds(proc.pid)
    r = run_load(port, 8, 1000 if not QUICK else 300, fresh)
    cpu = cpu_seconds(proc.pid) - c0
    running[0] = False
    for t in threads:
        t.join()
    row("new text, beside PNG bombs", 8, r, cpu)
    print(f"  (the bombs meanwhile: {bombs}; server RSS {rss_mib(proc.pid):.0f} MiB)")


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
    cores = os.cpu_count() or 1
    print(f"covermaker-serve load benchmark (127.0.0.1; {cores} cores; the machine may be shared)")
    print(f"{'case':<28}{'proc':>5}{'cli':>4}{'reqs':>7}{'cov/s':>9}{'/cpu-s':>8}{'p50 ms':>9}{'p95 ms':>9}{'p99 ms':>9}{'max ms':>9}  errors")
    # A small cache, filled by the new-texts rows, so that the RSS row
    # measures drift rather than the cache filling up to its bound.
    proc, port = start_server("--queue", "256", "--cache-mib", "8", "--client-connections", "0")
    time.sleep(0.5)

    # Warm the cache and the process.
    run_load(port, 1, 3, cached)
    text_rows(proc, port, 1)

    photo = None
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "photo.jpg")
        try:
            subprocess.run(["convert", "-size", "4000x3000", "plasma:fractal", "-quality", "90", path],
                           check=True, capture_output=True, timeout=120)
            with open(path, "rb") as f:
                photo = f.read()
        except (OSError, subprocess.SubprocessError):
            print("(no ImageMagick: the posted-photo rows are left out)")
    if photo:
        body, headers = multipart([("subject", "照片")], [("picture", photo)])
        for clients in (1, 8, 64):
            c0 = cpu_seconds(proc.pid)
            r = run_load(port, clients, 60 if not QUICK else 16, lambda n: ("POST", "/cover", body, headers))
            row(f"POST 12 MP JPEG ({len(photo) >> 20} MiB)", clients, r, cpu_seconds(proc.pid) - c0)

    # Slow and abandoned clients: 32 connections that send half a request
    # and stall, 32 that send a request and leave without reading; the
    # others' latency meanwhile.
    stalled = []
    for _ in range(32):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /cover.png HTTP/1.1\r\nHost: x\r\n")
        stalled.append(s)
    for i in range(32):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(f"GET /cover.png?subject=gone{i} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
        s.close()
    r = run_load(port, 8, 2000, cached, seconds=PHASE_SECONDS)
    row("cached, 32 stalled+32 gone", 8, r)
    for s in stalled:
        s.close()
    attack_rows(proc, port)

    # RSS over 10,000 requests: a mix of cached and new texts and refusals.
    time.sleep(1)
    before = rss_mib(proc.pid)

    def mix(n):
        if n % 10 == 0:
            return fresh(n)
        if n % 10 == 1:
            return "GET", "/cover.png?format=bad", None, {}
        return cached(n)

    r = run_load(port, 8, 10000, mix, seconds=240)
    time.sleep(1)
    after = rss_mib(proc.pid)
    row("RSS run (10% new, 10% 400)", 8, r)
    print(f"RSS before {before:.1f} MiB, after {r['n']} requests {after:.1f} MiB: drift {after - before:+.1f} MiB")

    proc.send_signal(signal.SIGTERM)
    print("server exit status on SIGTERM:", proc.wait(timeout=60))

    # One process per core: 8 clients no longer all queue behind one window.
    if cores > 1:
        proc, port = start_server("--queue", "256", "--cache-mib", "8", "--client-connections", "0", workers=cores)
        time.sleep(0.5)
        run_load(port, cores * 4, cores * 8, fresh)  # so that every worker has built its window
        text_rows(proc, port, cores)
        proc.send_signal(signal.SIGTERM)
        print(f"--workers {cores}: exit status on SIGTERM:", proc.wait(timeout=60))


if __name__ == "__main__":
    main()
