#!/usr/bin/env python3
"""covermaker-serve against clients that mean it harm or are merely careless,
on 127.0.0.0/8 only, each row bounded in connections and seconds: floods,
slow clients, picture bombs, broken framing, pipelining, signals and its own
workers dying.

Environment: COVER_SERVE_PROGRAM.
"""
import http.client
import json
import os
import re
import resource
import selectors
import signal
import socket
import subprocess
import threading
import time
import unittest
import uuid

from servelib import SERVE, Server, gif_frames, multipart, png_bomb, tiny_png, wait_for

MIB = 1024  # /proc reports KiB


def raw(port, payload, timeout=5, source=None):
    """Sends `payload` on a new connection and reads until the server closes
    it or `timeout` passes: (bytes read, whether the server closed it)."""
    s = socket.socket()
    if source:
        s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    try:
        s.sendall(payload)
    except OSError:
        pass  # refused before the whole payload was taken; read the answer
    s.settimeout(timeout)
    data, closed = b"", False
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                closed = True
                break
            data += chunk
    except socket.timeout:
        pass
    except ConnectionResetError:
        closed = True
    s.close()
    return data, closed


def statuses(data):
    return [int(m) for m in re.findall(rb"^HTTP/1\.1 (\d{3}) ", data, re.M)]


def get(port, path, headers=None, conn=None):
    c = conn or http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.request("GET", path, headers=headers or {})
    r = c.getresponse()
    body = r.read()
    if not conn:
        c.close()
    return r.status, r, body


def post_picture(port, picture, results):
    body, headers = multipart([("subject", "炸弹")], [("picture", picture)])
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    c.request("POST", "/cover", body=body, headers=headers)
    r = c.getresponse()
    r.read()
    results.append(r.status)
    c.close()


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p / 100 * len(values)))]


class SlowClients:
    """Connections from many addresses in 127.0.0.0/8 that send half a
    request and then a header line now and then, driven by one thread."""

    def __init__(self, port, count, addresses=50):
        self.socks = []
        for i in range(count):
            s = socket.socket()
            s.bind((f"127.0.{1 + i % addresses // 250}.{1 + i % addresses % 250}", 0))
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            self.socks.append(s)
        sel = selectors.DefaultSelector()
        for s in self.socks:
            sel.register(s, selectors.EVENT_WRITE)
        pending = len(self.socks)
        deadline = time.monotonic() + 20
        while pending and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=1):
                key.fileobj.send(b"GET /cover.png HTTP/1.1\r\nHost: x\r\n")
                sel.unregister(key.fileobj)
                pending -= 1
        sel.close()
        if pending:
            raise RuntimeError(f"{pending} slow clients never connected")
        self.running = True
        self.thread = threading.Thread(target=self._trickle, daemon=True)
        self.thread.start()

    def _trickle(self):
        while self.running:
            for s in self.socks:
                try:
                    s.send(b"X-Slow: 1\r\n")
                except OSError:
                    pass
            time.sleep(0.5)

    def close(self):
        self.running = False
        self.thread.join()
        for s in self.socks:
            s.close()


class HostileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        assert cls.server.stop() == 0

    def test_header_flood(self):
        # Header lines without end, on four connections: each is answered
        # 431 and closed once its headers pass 64 KiB; the memory stays.
        server = Server()
        try:
            get(server.port, "/cover.png")
            before = server.status("VmRSS")
            results = []

            def flood():
                s = socket.create_connection(("127.0.0.1", server.port))
                s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
                line = b"X-Flood: " + b"a" * 1000 + b"\r\n"
                try:
                    for _ in range(100_000):  # 100 MB at most
                        s.sendall(line)
                except OSError:
                    pass
                s.settimeout(5)
                try:
                    results.append(s.recv(4096))
                except OSError as e:
                    results.append(repr(e).encode())
                s.close()

            threads = [threading.Thread(target=flood) for _ in range(4)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(timeout=60)
            for answer in results:
                self.assertTrue(answer.startswith(b"HTTP/1.1 431 "), answer[:100])
            grown = server.status("VmHWM") - before
            print(f"header flood: peak RSS {grown / MIB:+.1f} MiB", flush=True)
            self.assertLess(grown, 64 * MIB)
            self.assertEqual(get(server.port, "/healthz")[0], 200)
        finally:
            self.assertEqual(server.stop(), 0)

    def test_slow_clients_do_not_starve_others(self):
        # 1,000 connections from 50 addresses, each sending a header line
        # every half second: cached and new covers for another client keep
        # their pace.
        port = self.server.port
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        get(port, "/cover.png?subject=cached", conn=conn)
        get(port, f"/cover.png?subject=warm", conn=conn)
        slow = SlowClients(port, 1000)
        try:
            times, codes = [], []
            for i in range(150):
                path = f"/cover.png?subject=n{uuid.uuid4().hex[:8]}" if i % 3 == 0 else "/cover.png?subject=cached"
                t0 = time.perf_counter()
                status, _, _ = get(port, path, conn=conn)
                times.append(time.perf_counter() - t0)
                codes.append(status)
            self.assertEqual(set(codes), {200})
            print(f"beside 1000 slow clients: p99 {percentile(times, 99) * 1000:.1f} ms", flush=True)
            self.assertLess(percentile(times, 99), 0.100)
        finally:
            slow.close()
            conn.close()

    def test_body_below_the_rate_is_cut_at_the_deadline(self):
        # A body of 100 kB at 200 bytes a second: the first 10 s are free,
        # after them it owes 16 KiB a second from its start.
        s = socket.create_connection(("127.0.0.1", self.server.port))
        s.sendall(b"POST /cover HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=xyzzy\r\n"
                  b"Content-Length: 100000\r\n\r\n")
        start = time.monotonic()
        s.settimeout(0.5)
        closed = None
        while time.monotonic() - start < 20:
            try:
                s.send(b"y" * 100)
                if s.recv(100) == b"":
                    closed = time.monotonic() - start
                    break
            except socket.timeout:
                pass
            except OSError:
                closed = time.monotonic() - start
                break
        s.close()
        self.assertIsNotNone(closed, "still open after 20 s")
        self.assertGreater(closed, 9.5)
        self.assertLess(closed, 12)
        self.assertTrue(wait_for(lambda: self.server.logged(r"POST /cover - 0 .*cut off: too slow")))

    def test_sigterm_with_trickling_clients(self):
        # Clients that never finish their request do not hold the server
        # past its grace (5 s) after SIGTERM.
        server = Server()
        socks = []
        for payload in [b"GET /healthz HTTP/1.1\r\nHost: x\r\n"] * 3 + [
                b"POST /cover HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=xyzzy\r\n"
                b"Content-Length: 100000\r\n\r\n--xyzzy"]:
            s = socket.create_connection(("127.0.0.1", server.port))
            s.sendall(payload)
            socks.append(s)
        running = [True]

        def trickle():
            while running[0]:
                for s in socks:
                    try:
                        s.send(b"X")
                    except OSError:
                        pass
                time.sleep(0.2)

        t = threading.Thread(target=trickle)
        t.start()
        try:
            start = time.monotonic()
            server.proc.send_signal(signal.SIGTERM)
            self.assertEqual(server.proc.wait(timeout=15), 0)
            self.assertLess(time.monotonic() - start, 8)
        finally:
            running[0] = False
            t.join()
            for s in socks:
                s.close()
            server.stop()

    def test_png_bombs(self):
        # 16 PNGs of 4096 x 4096 pixels in ~50 kB each, posted at once:
        # each is admitted or refused (503) by its header, drawn one at a
        # time, and memory stays within the budget.
        bomb = png_bomb(4096)
        server = Server()
        try:
            results = []
            post_picture(server.port, tiny_png(), results)
            idle = server.status("VmRSS")
            threads = [threading.Thread(target=post_picture, args=(server.port, bomb, results)) for _ in range(16)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(timeout=120)
            self.assertEqual(results[0], 200)
            self.assertTrue(set(results[1:]) <= {200, 503}, results)
            self.assertIn(200, results[1:])
            grown = server.status("VmHWM") - idle
            print(f"16 PNG bombs: {results[1:].count(200)} drawn, {results[1:].count(503)} refused (503), "
                  f"peak RSS {grown / MIB:+.0f} MiB", flush=True)
            self.assertLess(grown, 300 * MIB)
        finally:
            self.assertEqual(server.stop(), 0)

    def test_gif_of_1024_frames(self):
        # A still cover takes a GIF's first frame only: 1,024 frames cost
        # neither the memory nor the time of the whole animation.
        gif = gif_frames(1024, 256)
        server = Server()
        try:
            results = []
            post_picture(server.port, tiny_png(), results)
            idle = server.status("VmRSS")
            cpu = server.cpu_seconds()
            post_picture(server.port, gif, results)
            cpu = server.cpu_seconds() - cpu
            self.assertEqual(results, [200, 200])
            grown = server.status("VmHWM") - idle
            print(f"GIF of 1024 frames: peak RSS {grown / MIB:+.0f} MiB, {cpu * 1000:.0f} ms of CPU", flush=True)
            self.assertLess(grown, 64 * MIB)
            self.assertLess(cpu, 0.100 + 0.02)  # the clock ticks every 10 ms
        finally:
            self.assertEqual(server.stop(), 0)

    def test_framing(self):
        port = self.server.port
        head = b"POST /cover HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=xyzzy\r\n"
        chunked = (head + b"Transfer-Encoding: chunked\r\n\r\n"
                   + (b"100000\r\n" + b"y" * 0x100000 + b"\r\n") * 24)
        cases = [
            # name, payload, status, closed after
            ("two lengths", head + b"Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello", 400, True),
            ("signed length", head + b"Content-Length: +5\r\n\r\nhello", 400, True),
            ("length and chunked", head + b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
             True),
            ("too large, at once", head + b"Content-Length: 99999999\r\nExpect: 100-continue\r\n\r\n", 413, True),
            ("too large, chunked", chunked, 413, True),
            # Refused while the body arrives, written past the library: the
            # code a page words is there too.
            ("too large, chunked, JSON asked", chunked.replace(b"Host: x\r\n", b"Host: x\r\nAccept: application/json\r\n"),
             413, True),
            ("a header line of 70 KiB", b"GET /healthz HTTP/1.1\r\nX-Long: " + b"a" * 70_000 + b"\r\n\r\n", 431, True),
            ("a body on a GET", b"GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 400, True),
            ("keep-alive", b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200, False),
        ]
        for name, payload, want, closes in cases:
            with self.subTest(name):
                data, closed = raw(port, payload, timeout=3)
                self.assertEqual(statuses(data)[:1], [want], data[:300])
                self.assertNotIn(b"100 Continue", data)
                self.assertEqual(closed, closes)
                if want >= 400 and name != "signed length" and want != 431:
                    # The library answers those two itself (see README).
                    self.assertIn(b"X-Content-Type-Options: nosniff", data)
                    self.assertIn(b"Cache-Control: no-store", data)
                if b"Accept: application/json" in payload:
                    self.assertIn(b'\r\n\r\n{"code": "request-too-large", ', data)

    def test_pipelining(self):
        # 150 requests in one write, a 404 every tenth: 150 answers, in order.
        paths = ["/nope" if i % 10 == 9 else "/healthz" for i in range(150)]
        payload = b"".join(f"GET {p} HTTP/1.1\r\nHost: x\r\n\r\n".encode() for p in paths)
        data, _ = raw(self.server.port, payload, timeout=2)
        self.assertEqual(statuses(data), [404 if p == "/nope" else 200 for p in paths])

    def test_nul_in_a_text(self):
        # A NUL would let two different requests share one cache entry.
        for path in ["/cover.png?approval=x%00%3Dy", "/cover.png?approval=x&subject=y%00"]:
            with self.subTest(path):
                status, r, body = get(self.server.port, path, headers={"Accept": "application/json"})
                self.assertEqual(status, 400)
                self.assertEqual(json.loads(body)["code"], "text-nul")
                self.assertEqual(r.getheader("X-Content-Type-Options"), "nosniff")
                self.assertEqual(r.getheader("Cache-Control"), "no-store")

    def test_port_already_taken(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            s.listen()
            port = s.getsockname()[1]
            for args in ([], ["--workers", "2"]):
                with self.subTest(args=args):
                    p = subprocess.run([SERVE, "--listen", f"127.0.0.1:{port}", *args], capture_output=True,
                                       timeout=30, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
                    self.assertEqual(p.returncode, 1)
                    self.assertIn(b"can't listen on 127.0.0.1", p.stderr)
                    self.assertIn(b"in use", p.stderr)


class WorkersTest(unittest.TestCase):
    def test_workers_end_with_their_supervisor(self):
        proc = subprocess.Popen([SERVE, "--listen", "127.0.0.1:0", "--workers", "2"], stderr=subprocess.PIPE,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        try:
            pids = [int(re.search(rb"pid (\d+)", proc.stderr.readline()).group(1)) for _ in range(2)]
            proc.kill()
            proc.wait()

            def gone(pid):
                try:
                    with open(f"/proc/{pid}/stat") as f:
                        return f.read().rsplit(")", 1)[1].split()[0] == "Z"
                except FileNotFoundError:
                    return True

            start = time.monotonic()
            self.assertTrue(wait_for(lambda: all(gone(p) for p in pids), seconds=5))
            self.assertLess(time.monotonic() - start, 1.0)
        finally:
            proc.stderr.close()

    def test_workers_failing_at_start_stop_the_supervisor(self):
        # Workers that can't start are started again after a pause; after
        # three failures in a row the supervisor gives up.
        start = time.monotonic()
        # 150 MB of address space: the supervisor runs in a third of it, a
        # worker can't start its threads.
        limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (150_000_000, resource.RLIM_INFINITY))
        p = subprocess.run([SERVE, "--listen", "127.0.0.1:0", "--workers", "2"], capture_output=True, timeout=60,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), preexec_fn=limit)
        self.assertEqual(p.returncode, 1, p.stderr[-500:])
        self.assertIn(b"keep failing at start", p.stderr)
        self.assertLess(time.monotonic() - start, 30)


class SocketActivationTest(unittest.TestCase):
    def test_socket_passed_by_the_service_manager(self):
        # As systemd passes it: descriptor 3, LISTEN_FDS=1, LISTEN_PID the
        # server's own; --listen is then not used. Workers share it.
        for args in ([], ["--workers", "2"]):
            with self.subTest(args=args), socket.socket() as s:
                s.bind(("127.0.0.1", 0))
                s.listen()
                port = s.getsockname()[1]

                def as_fd3():
                    if s.fileno() != 3:
                        os.dup2(s.fileno(), 3)
                    os.set_inheritable(3, True)

                proc = subprocess.Popen(
                    ["sh", "-c", 'LISTEN_PID=$$ LISTEN_FDS=1 exec "$0" "$@"', SERVE, "--listen", "127.0.0.1:1", *args],
                    stderr=subprocess.PIPE, preexec_fn=as_fd3, close_fds=False,
                    env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
                try:
                    line = proc.stderr.readline().decode()
                    self.assertIn(f"127.0.0.1:{port}/", line)
                    self.assertEqual(get(port, "/healthz")[0], 200)
                finally:
                    proc.send_signal(signal.SIGTERM)
                    self.assertEqual(proc.wait(timeout=30), 0)
                    proc.stderr.close()


class CrowdTest(unittest.TestCase):
    def crowd(self, clients, seconds=6, rate=40):
        """`clients` keep-alive connections asking for new covers, together
        about `rate` a second: the latency each request sees."""
        # All from one address, as through a reverse proxy.
        server = Server("--queue", "256", "--client-connections", "0")
        try:
            get(server.port, "/cover.png?subject=warm")
            times, codes, lock = [], [], threading.Lock()
            interval = clients / rate
            begin = time.monotonic() + 0.5

            def client(i):
                conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
                t = begin + interval * i / clients
                while t < begin + seconds:
                    time.sleep(max(0, t - time.monotonic()))
                    t0 = time.perf_counter()
                    try:
                        status = get(server.port, f"/cover.png?subject=c{uuid.uuid4().hex[:10]}", conn=conn)[0]
                    except (OSError, http.client.HTTPException) as e:
                        status = repr(e)
                        conn.close()
                        conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
                    with lock:
                        times.append(time.perf_counter() - t0)
                        codes.append(status)
                    t += interval
                conn.close()

            threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(set(codes), {200}, "".join(server.log[-20:]))
            p99 = percentile(times, 99)
            print(f"{clients} clients: {len(times)} covers, p99 {p99 * 1000:.0f} ms", flush=True)
            self.assertLess(p99, 0.300)
        finally:
            self.assertEqual(server.stop(), 0)

    def test_64_clients(self):
        self.crowd(64)

    def test_256_clients(self):
        self.crowd(256)


if __name__ == "__main__":
    unittest.main(verbosity=2)
