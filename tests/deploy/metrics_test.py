#!/usr/bin/env python3
"""GET /metrics of covermaker-serve: valid Prometheus text (promtool check
metrics), and counters equal to the requests this test sent, summed over
every worker process whichever one the scrape reaches.

Environment: COVER_SERVE_PROGRAM."""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hosting  # noqa: E402

SERVE = os.environ["COVER_SERVE_PROGRAM"]


def parse(text):
    """{(name, frozenset(labels)): value} of the exposition's samples."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        m = re.match(r"([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})? (\S+)$", line)
        assert m, "not a sample line: " + line
        labels = frozenset(re.findall(r'(\w+)="([^"]*)"', m.group(3) or ""))
        out[(m.group(1), labels)] = float(m.group(4))
    return out


def status_of(url):
    try:
        with urllib.request.urlopen(url, timeout=30) as r:
            return r.status, len(r.read())
    except urllib.error.HTTPError as e:
        return e.code, len(e.read())


class Metrics(unittest.TestCase):
    def setUp(self):
        self.port = hosting.free_port()
        self.proc = subprocess.Popen([SERVE, "--listen", "127.0.0.1:%d" % self.port, "--workers", "2"],
                                     stderr=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        self.addCleanup(self.stop)
        self.base = "http://127.0.0.1:%d" % self.port
        hosting.wait_for(lambda: hosting.answers(self.base + "/healthz"), 60, "the server")
        # One worker answers as soon as it is up; the counts below are
        # summed over both, so both must have joined.
        hosting.wait_for(lambda: parse(self.scrape()).get(("covermaker_processes", frozenset())) == 2, 60,
                         "both workers")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=30)

    def scrape(self):
        with urllib.request.urlopen(self.base + "/metrics", timeout=10) as r:
            self.assertTrue(r.headers["Content-Type"].startswith("text/plain; version=0.0.4"))
            return r.read().decode()

    def test_counters_equal_the_requests_sent_and_promtool_accepts_them(self):
        first = self.scrape()
        before = parse(first)
        sent = {}
        body_bytes = 0

        def send(path, route):
            nonlocal body_bytes
            status, size = status_of(self.base + path)
            sent[(route, status)] = sent.get((route, status), 0) + 1
            body_bytes += size

        # Requests go to whichever worker the kernel picks.
        for _ in range(6):
            send("/cover.png?subject=%E7%BC%93%E5%AD%98", "/cover.png")  # one new cover, then cached
        for i in range(4):
            send("/cover.png?subject=new%d" % i, "/cover.png")
        send("/cover.png?format=bad", "/cover.png")
        send("/cover.jpg?format=png", "/cover.jpg")
        send("/?subject=x", "/")
        send("/favicon.ico", "/favicon.ico")
        send("/nothing-here", "other")
        send("/healthz", "/healthz")

        text = self.scrape()
        if shutil.which("promtool"):
            check = subprocess.run(["promtool", "check", "metrics"], input=text.encode(), capture_output=True)
            self.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())
        after = parse(text)

        def delta(name, **labels):
            key = (name, frozenset(labels.items()))
            return after.get(key, 0) - before.get(key, 0)

        for (route, status), n in sent.items():
            self.assertEqual(delta("covermaker_http_requests_total", route=route, status=str(status)), n,
                             (route, status))
        # The first scrape is counted once answered; the second is being
        # answered now.
        self.assertEqual(delta("covermaker_http_requests_total", route="/metrics", status="200"), 1)
        # Each worker keeps its own cache: the repeated address is drawn by
        # at most two processes, the new ones once each.
        drawn = delta("covermaker_draw_seconds_count")
        self.assertGreaterEqual(drawn, 5)
        self.assertLessEqual(drawn, 6)
        self.assertEqual(delta("covermaker_cache_misses_total"), drawn)
        self.assertEqual(delta("covermaker_cache_hits_total"), 10 - drawn)
        # Bytes of bodies sent: the test's requests and the first scrape.
        self.assertEqual(delta("covermaker_http_response_bytes_total"), body_bytes + len(first.encode()))
        self.assertEqual(after[("covermaker_processes", frozenset())], 2)
        self.assertGreater(after[("process_resident_memory_bytes", frozenset())], 50e6)
        self.assertEqual(after[("covermaker_queue_depth", frozenset())], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
