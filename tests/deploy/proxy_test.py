#!/usr/bin/env python3
"""nginx (Debian's) with deploy/nginx/covermaker.conf in front of two
covermaker-serve processes, all on the loopback: covers are drawn once per
address however many ask, at once or one after another; a server killed
mid-load costs no client an answer; a slow client is held by nginx and never
reaches a server.

Environment: COVER_SOURCE_DIR, COVER_SERVE_PROGRAM."""
import concurrent.futures
import http.client
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
from urllib.parse import urlencode

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "serve"))
import hosting  # noqa: E402
import servelib  # noqa: E402

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


class Server(servelib.Server):
    """One covermaker-serve process; counts the covers it was asked for from
    its request log."""

    def covers(self):
        return sum(1 for line in list(self.log) if re.search(r"\b(GET|POST) /cover", line))


class Proxy:
    def __init__(self, servers):
        self.dir = tempfile.mkdtemp()
        self.port = hosting.free_port()
        conf_dir = os.path.join(hosting.SOURCE, "deploy", "nginx")
        with open(os.path.join(conf_dir, "covermaker.conf")) as f:
            site = f.read()
        site = site.replace("/var/cache/nginx/covermaker", os.path.join(self.dir, "cache"))
        site = site.replace("listen 8080;", "listen 127.0.0.1:%d;" % self.port)
        site = site.replace("listen [::]:8080;", "")
        with open(os.path.join(self.dir, "covermaker.conf"), "w") as f:
            f.write(site)
        with open(os.path.join(self.dir, "covermaker-upstreams.conf"), "w") as f:
            for s in servers:
                f.write("server 127.0.0.1:%d max_fails=1 fail_timeout=5s;\n" % s.port)
        with open(os.path.join(self.dir, "nginx.conf"), "w") as f:
            # As root, nginx's workers would drop to nobody, who can't
            # enter this private folder.
            f.write("""daemon off;
%(user)s
pid %(d)s/nginx.pid;
error_log %(d)s/error.log warn;
worker_processes 1;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path %(d)s/body;
    proxy_temp_path %(d)s/proxy;
    fastcgi_temp_path %(d)s/fastcgi;
    uwsgi_temp_path %(d)s/uwsgi;
    scgi_temp_path %(d)s/scgi;
    include covermaker.conf;
}
""" % {"d": self.dir, "user": "user root;" if os.geteuid() == 0 else ""})
        subprocess.run([NGINX, "-t", "-p", self.dir, "-c", os.path.join(self.dir, "nginx.conf")],
                       check=True, capture_output=True)
        self.proc = subprocess.Popen([NGINX, "-p", self.dir, "-c", os.path.join(self.dir, "nginx.conf")])
        self.base = "http://127.0.0.1:%d" % self.port
        # Ready when it takes connections (asking it anything would open
        # a connection to a server, which the slow-client row looks for).
        hosting.wait_for(lambda: hosting.listening(self.port), 30, "nginx")

    def get(self, query):
        return hosting.get(self.base + "/cover.png?" + urlencode(query), timeout=30)

    def stop(self):
        self.proc.send_signal(signal.SIGQUIT)
        self.proc.wait(timeout=30)
        shutil.rmtree(self.dir, ignore_errors=True)


class CachingProxy(unittest.TestCase):
    def setUp(self):
        self.servers = [Server(), Server()]
        for s in self.servers:
            self.addCleanup(s.stop)
        self.proxy = Proxy(self.servers)
        self.addCleanup(self.proxy.stop)

    def covers_drawn(self):
        return sum(s.covers() for s in self.servers)

    def test_a_thousand_gets_over_fifty_addresses_draw_fifty_covers(self):
        queries = [{"subject": "科目%d" % (i % 50)} for i in range(1000)]
        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            statuses = list(pool.map(lambda q: self.proxy.get(q)[0], queries))
        self.assertEqual(statuses, [200] * 1000)
        # Each address reached a server once: the log line follows the answer.
        hosting.wait_for(lambda: self.covers_drawn() >= 50, 5, "the servers' log lines")
        self.assertEqual(self.covers_drawn(), 50)

    def test_twenty_at_once_for_one_new_cover_draw_it_once(self):
        barrier = threading.Barrier(20)

        def one(_):
            barrier.wait()
            return self.proxy.get({"subject": "同时"})

        with concurrent.futures.ThreadPoolExecutor(20) as pool:
            answers = list(pool.map(one, range(20)))
        self.assertEqual({a[0] for a in answers}, {200})
        self.assertEqual(len({a[2] for a in answers}), 1)
        self.assertEqual(self.covers_drawn(), 1)

    def test_a_server_killed_under_load_leaves_every_client_answered(self):
        results = []

        def one(i):
            return self.proxy.get({"subject": "新%d" % i})[0]

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            futures = [pool.submit(one, i) for i in range(200)]
            hosting.wait_for(lambda: self.servers[0].covers() >= 5, 30, "the first server's covers")
            self.servers[0].proc.send_signal(signal.SIGKILL)
            results = [f.result() for f in futures]
        self.assertEqual(results, [200] * 200)

    def test_a_page_links_to_the_host_and_port_its_client_asked(self):
        status, _, body = hosting.get(self.proxy.base + "/?subject=x")
        image = re.search(r'property="og:image" content="([^"]*)"', body.decode())
        self.assertEqual((status, image and image.group(1)), (200, self.proxy.base + "/cover.jpg?fit=1&amp;subject=x"))

    def test_a_slow_client_is_held_by_nginx(self):
        body = b"x" * 4000
        c = socket.create_connection(("127.0.0.1", self.proxy.port), timeout=30)
        self.addCleanup(c.close)
        c.sendall(b"POST /cover HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                  b"Content-Length: %d\r\n\r\n" % len(body))
        c.sendall(body[:2000])
        # nginx has the request line, the headers and half the body; no
        # server has a connection from it yet.
        for s in self.servers:
            out = subprocess.run(["ss", "-Htn", "state", "established", "( sport = :%d )" % s.port],
                                 capture_output=True, text=True).stdout
            self.assertEqual(out.strip(), "", "a server already has the slow client's request")
        c.sendall(body[2000:])
        reply = c.recv(64)
        self.assertTrue(reply.startswith(b"HTTP/1.1 "), reply)


if __name__ == "__main__":
    unittest.main(verbosity=2)
