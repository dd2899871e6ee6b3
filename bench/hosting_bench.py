#!/usr/bin/env python3
"""Hosting figures, on 127.0.0.1 only, bounded in requests and time:

  hosting_bench.py BUILD_DIR [--no-container]

- cold start: from starting a server to its first cover answered, bare
  (the build tree's covermaker-serve) and in the container image
  (localhost/covermaker:latest, built by the hosting test or
  `podman build -f deploy/Containerfile .`), the median of several starts;
- cached covers a second straight from one server process and through nginx
  with deploy/nginx/covermaker.conf in front of two, with the same clients.
"""
import os
import statistics
import subprocess
import sys
import time
import urllib.request
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILD = sys.argv[1]
os.environ.setdefault("COVER_SOURCE_DIR", SOURCE)
os.environ.setdefault("COVER_SERVE_PROGRAM", os.path.join(BUILD, "serve", "covermaker-serve"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "deploy"))
sys.path.insert(0, HERE)
import hosting  # noqa: E402
import proxy_test  # noqa: E402
import serve_load  # noqa: E402

SERVE = os.environ["COVER_SERVE_PROGRAM"]
STARTS = 7
COVER = "/cover.png?subject=%E5%86%B7%E5%90%AF%E5%8A%A8"


def first_cover(base, deadline=60):
    """Seconds until `base` answers a cover (polling, so the time includes
    the moment the server starts listening)."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        try:
            with urllib.request.urlopen(base + COVER, timeout=10) as r:
                if r.status == 200:
                    r.read()
                    return True
        except OSError:
            time.sleep(0.002)
    return False


def cold_bare():
    times = []
    for _ in range(STARTS):
        port = hosting.free_port()
        t0 = time.perf_counter()
        proc = subprocess.Popen([SERVE, "--listen", "127.0.0.1:%d" % port], stderr=subprocess.DEVNULL,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        ok = first_cover("http://127.0.0.1:%d" % port)
        times.append(time.perf_counter() - t0)
        proc.terminate()
        proc.wait(timeout=30)
        assert ok, "the server answered no cover"
    return times


def cold_container():
    times = []
    for _ in range(STARTS):
        port = hosting.free_port()
        name = "covermaker-bench-" + uuid.uuid4().hex[:8]
        t0 = time.perf_counter()
        hosting.podman("run", "-d", "--name", name, "--network", "host", "--read-only", "--read-only-tmpfs=false",
                       "-e", "COVERMAKER_LISTEN=127.0.0.1:%d" % port, hosting.IMAGE)
        ok = first_cover("http://127.0.0.1:%d" % port)
        times.append(time.perf_counter() - t0)
        hosting.podman("rm", "-f", "-t", "0", name, check=False)
        assert ok, "the container answered no cover"
    return times


def show(name, times):
    print(f"{name:<34}{statistics.median(times) * 1000:>9.0f}{min(times) * 1000:>9.0f}{max(times) * 1000:>9.0f}")


def cached_rows():
    def cached(n):
        return "GET", COVER, None, {}

    print(f"{'cached covers':<28}{'proc':>5}{'cli':>4}{'reqs':>7}{'cov/s':>9}{'/cpu-s':>8}"
          f"{'p50 ms':>9}{'p95 ms':>9}{'p99 ms':>9}{'max ms':>9}  errors")
    direct = proxy_test.Server()
    for clients in (8, 64):
        serve_load.run_load(direct.port, 1, 3, cached)
        r = serve_load.run_load(direct.port, clients, 3000, cached, seconds=10)
        serve_load.row("direct, one process", clients, r)
    direct.stop()
    servers = [proxy_test.Server(), proxy_test.Server()]
    proxy = proxy_test.Proxy(servers)
    for clients in (8, 64):
        serve_load.run_load(proxy.port, 1, 3, cached)
        r = serve_load.run_load(proxy.port, clients, 3000, cached, seconds=10)
        serve_load.row("nginx cache, two behind", clients, r)
    proxy.stop()
    for s in servers:
        s.stop()


def main():
    print(f"hosting benchmark (127.0.0.1; {os.cpu_count()} cores; the machine may be shared)")
    print(f"{'cold start to first cover':<34}{'median':>9}{'min':>9}{'max':>9}  (ms, {STARTS} starts)")
    show("bare process", cold_bare())
    if "--no-container" not in sys.argv:
        if hosting.podman("image", "exists", hosting.IMAGE, check=False).returncode == 0:
            show("container (podman, runc)", cold_container())
        else:
            print("(no image localhost/covermaker:latest: the container row is left out)")
    cached_rows()


if __name__ == "__main__":
    main()
