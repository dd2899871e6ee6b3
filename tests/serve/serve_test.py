#!/usr/bin/env python3
"""covermaker-serve over real HTTP on 127.0.0.1 (a free port each run): the
routes, the errors, entity tags, the same bytes as covermaker-render, a full
queue and a clean SIGTERM.

Environment: COVER_SERVE_PROGRAM, COVER_RENDER_PROGRAM, COVER_CORPUS_DIR.
"""
import html.parser
import http.client
import itertools
import json
import os
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from urllib.parse import quote, urlencode

from servelib import Server, accept_queue, multipart, tiny_png, wait_for

SERVE = os.environ["COVER_SERVE_PROGRAM"]
RENDER = os.environ["COVER_RENDER_PROGRAM"]
CORPUS = os.environ["COVER_CORPUS_DIR"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PHOTO = os.path.join(CORPUS, "jpeg", "libjpeg-turbo", "testorig.jpg")
JSON = "application/json"
KEYS = ["approval", "subject", "volume", "course", "editors", "publisher"]
TEXTS = ["教育部审定 2026", "数学", "三年级\n上册", "义务教育教科书", "张三\n李四", "封面工坊出版社"]


def rendered(*args):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "cover." + ("jpg" if "jpg" in args else "png"))
        args = [a for a in args if a != "jpg"]
        subprocess.run([RENDER, "-o", out, *args], check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        with open(out, "rb") as f:
            return f.read()


def rendered_texts(texts, *args):
    """The renderer's cover for some of the six texts (the rest preset)."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(texts, f, ensure_ascii=False)
        return rendered("-t", path, *args)


def share_query(texts):
    """A link's query as the page and the server write it: the keys in their
    order, everything but A-Z a-z 0-9 - . _ ~ percent-encoded."""
    return "&".join(f"{k}={quote(texts[k], safe='')}" for k in KEYS if k in texts)


class Page(html.parser.HTMLParser):
    """A page as a browser reads it: its start tags in order, the values of
    its meta tags and canonical link, and the JSON of its cover-data block."""

    def __init__(self, body):
        super().__init__(convert_charrefs=True)
        self.tags, self.meta, self.scripts = [], {}, []
        self._in_script = False
        self.feed(body.decode())
        self.close()
        blocks = [text for attrs, text in self.scripts if attrs.get("id") == "cover-data"]
        self.data = json.loads(blocks[0]) if len(blocks) == 1 else None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, tuple(sorted(attrs))))
        if tag == "meta" and "content" in attrs:
            self.meta[attrs.get("property") or attrs.get("name")] = attrs["content"]
        elif tag == "link" and attrs.get("rel") == "canonical":
            self.meta["canonical"] = attrs["href"]
        elif tag == "script":
            self.scripts.append((attrs, ""))
            self._in_script = True

    def handle_endtag(self, tag):
        if tag == "script":
            self._in_script = False

    def handle_data(self, data):
        if self._in_script:
            attrs, text = self.scripts[-1]
            self.scripts[-1] = (attrs, text + data)


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        code = cls.server.stop()
        assert code == 0, f"the server ended with {code}"

    def test_routes(self):
        status, headers, body = self.server.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn("text/html", headers["content-type"])
        self.assertIn("封面".encode(), body)
        # The page as built has its two markers once each, on lines of their
        # own; the server fills both.
        with open(os.path.join(SOURCE, "serve", "page", "index.html"), "rb") as f:
            template = f.read()
        for marker in (b"<!--cover-head-->", b"<!--cover-data-->"):
            self.assertEqual((template.count(marker), body.count(marker)), (1, 0), marker)
            self.assertRegex(template, rb"(?m)^[ \t]*" + marker + rb"[ \t]*$")
        status, head, nothing = self.server.request("HEAD", "/")
        self.assertEqual((status, nothing, head["content-length"], head["etag"]),
                         (200, b"", str(len(body)), headers["etag"]))
        status, _, body = self.server.request("GET", "/healthz")
        self.assertEqual((status, body), (200, b"ok\n"))
        status, headers, icon = self.server.request("GET", "/favicon.ico")
        self.assertEqual((status, headers["content-type"], headers["cache-control"], icon[:4]),
                         (200, "image/x-icon", "public, max-age=86400", b"\0\0\1\0"))
        status, _, _ = self.server.request("GET", "/favicon.ico", headers={"If-None-Match": headers["etag"]})
        self.assertEqual(status, 304)

    def test_a_share_link_opens_its_texts_and_its_preview_is_their_cover(self):
        texts = {"subject": "数学", "volume": "七年级 上册", "editors": "张三\n李四"}
        # Out of order, a space as +, and what chat apps add to a link.
        link = "/?" + urlencode([("from", "singlemessage"), *reversed(texts.items()), ("isappinstalled", "0")])
        status, headers, body = self.server.request("GET", link)
        page = Page(body)
        self.assertEqual((status, page.data["texts"]), (200, texts))
        base = f"http://127.0.0.1:{self.server.port}"
        query = share_query(texts)
        self.assertEqual(page.meta["canonical"], base + "/?" + query)
        self.assertEqual(page.meta["og:url"], page.meta["canonical"])
        image = page.meta["og:image"]
        self.assertEqual(image, base + "/cover.jpg?fit=1&" + query)
        self.assertEqual(page.meta["twitter:image"], image)
        self.assertEqual([page.meta[k] for k in ("og:title", "og:image:type", "og:image:width", "og:image:height",
                                                  "twitter:card")],
                         ["封面工坊 · 数学", "image/jpeg", "560", "816", "summary_large_image"])
        status, cover_headers, cover = self.server.request("GET", image[len(base):])
        self.assertEqual((status, cover_headers["content-type"]), (200, "image/jpeg"))
        self.assertEqual(cover, rendered_texts(texts, "--fit", "jpg"), "not the renderer's JPEG")
        # The presets are the window's: sent back, they draw the preset cover.
        presets = page.data["presets"]
        self.assertEqual(list(presets), KEYS)
        self.assertEqual(self.server.request("GET", "/cover.png?" + urlencode(presets))[2],
                         self.server.request("GET", "/cover.png")[2])
        # The entity tag follows the texts.
        tag = headers["etag"]
        self.assertEqual(self.server.request("GET", link, headers={"If-None-Match": tag})[0], 304)
        self.assertEqual(self.server.request("GET", "/?" + query)[1]["etag"], tag)
        self.assertNotEqual(self.server.request("GET", "/?subject=%E8%AF%AD%E6%96%87")[1]["etag"], tag)
        self.assertNotEqual(self.server.request("GET", "/")[1]["etag"], tag)

    def test_hostile_and_careless_links_still_open_an_inert_page(self):
        plain = Page(self.server.request("GET", "/")[2])
        long = "长" * 900  # 8,100 bytes encoded: one such text fits a cover's address, two don't
        attribute = '"><img src=x onerror=alert(1)>'
        cases = [
            # name, query, the texts the page takes
            ("a script's end", urlencode({"subject": "</script><script>alert(1)</script>"}),
             {"subject": "</script><script>alert(1)</script>"}),
            ("an attribute's end", urlencode({"subject": attribute, "volume": "'><b>&amp;"}),
             {"subject": attribute, "volume": "'><b>&amp;"}),
            ("line and paragraph separators", urlencode({"editors": "a\u2028b\u2029c<!--d"}),
             {"editors": "a\u2028b\u2029c<!--d"}),
            ("a NUL", "subject=a%00b&volume=7", {"volume": "7"}),
            ("not UTF-8", "subject=%FF%FE&course=%C0%AF&volume=%E6%95", {}),
            ("over 1000 characters", "subject=" + "x" * 1001 + "&volume=" + "y" * 1000, {"volume": "y" * 1000}),
            ("given twice", "subject=a&subject=b", {"subject": "a"}),
            ("the cover's own fields and others", "format=png&fit=0&scale=9&from=timeline&subject", {"subject": ""}),
            ("too long for its cover's address", urlencode({"subject": long, "editors": long}), {"subject": long}),
        ]
        base = f"http://127.0.0.1:{self.server.port}"
        for name, query, want in cases:
            with self.subTest(name):
                status, _, body = self.server.request("GET", "/?" + query)
                self.assertEqual(status, 200)
                page = Page(body)
                self.assertEqual(page.tags, plain.tags, "a text made or unmade an element")
                self.assertEqual(page.data["texts"], want)
                self.assertNotIn("\u2028".encode(), body)
                if "subject" in want and 0 < len(want["subject"]) <= 40:
                    self.assertEqual(page.meta["og:title"], "封面工坊 · " + want["subject"])
                # The preview's image is always one the server draws.
                status, headers, _ = self.server.request("GET", page.meta["og:image"][len(base):])
                self.assertEqual((status, headers["content-type"]), (200, "image/jpeg"))

    def test_links_start_with_the_public_url_or_a_plain_host(self):
        local = f"http://127.0.0.1:{self.server.port}"
        cases = [
            # name, Host header, the links' start
            ("a host and port", "covers.example:8080", "http://covers.example:8080"),
            ("an IPv6 address", "[::1]:8080", "http://[::1]:8080"),
            ("markup", 'evil"><script>alert(1)</script>', local),
            ("a space", "evil.example x", local),
            ("a path", "evil.example/x", local),
            ("a user", "user@evil.example", local),
        ]
        tags = set()
        for name, host, want in cases:
            with self.subTest(name):
                status, headers, body = self.server.request("GET", "/?subject=x", headers={"Host": host})
                self.assertEqual((status, Page(body).meta["og:image"]), (200, want + "/cover.jpg?fit=1&subject=x"))
                self.assertNotIn(b"evil", body)
                tags.add(headers["etag"])
        self.assertEqual(len(tags), 3, "the entity tag follows the links' host")
        configured = [
            # options, environment, the links' start
            (["--public-url", "https://covers.example.org/app/"], {}, "https://covers.example.org/app"),
            ([], {"COVERMAKER_PUBLIC_URL": "http://covers.example.net"}, "http://covers.example.net"),
            (["--public-url", "https://a.example"], {"COVERMAKER_PUBLIC_URL": "https://b.example"},
             "https://a.example"),
        ]
        for options, env, want in configured:
            with self.subTest(options=options, env=env):
                server = Server(*options, env=env)
                try:
                    status, _, body = server.request("GET", "/?subject=x", headers={"Host": "evil.example"})
                    self.assertEqual((status, Page(body).meta["og:image"]), (200, want + "/cover.jpg?fit=1&subject=x"))
                finally:
                    self.assertEqual(server.stop(), 0)
        for bad in ("javascript:alert(1)", "http://a b", "https://x.example/?q", 'http://x"y'):
            with self.subTest(bad):
                run = subprocess.run([SERVE, "--public-url", bad], capture_output=True, timeout=30)
                self.assertEqual(run.returncode, 2, run.stderr)

    def test_same_bytes_as_the_renderer(self):
        status, headers, body = self.server.request("GET", "/cover.png")
        self.assertEqual((status, headers["content-type"]), (200, "image/png"))
        self.assertEqual(body, rendered(), "preset texts")
        query = urlencode(dict(zip(KEYS, TEXTS)))
        status, _, body = self.server.request("GET", "/cover.png?" + query)
        self.assertEqual(body, rendered(*TEXTS), "six texts")
        status, headers, body = self.server.request("GET", "/cover.png?format=jpg&" + query)
        self.assertEqual((status, headers["content-type"]), (200, "image/jpeg"))
        self.assertEqual(body, rendered("jpg", *TEXTS), "JPEG")
        with open(PHOTO, "rb") as f:
            photo = f.read()
        body_, headers_ = multipart(list(zip(KEYS, TEXTS)), [("picture", photo)])
        status, headers, body = self.server.request("POST", "/cover", body_, headers_)
        self.assertEqual((status, headers["cache-control"]), (200, "no-store"))
        self.assertEqual(body, rendered("-i", PHOTO, *TEXTS), "posted picture")
        png = tiny_png()
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "p.png")
            with open(path, "wb") as f:
                f.write(png)
            want = rendered("-i", path, *TEXTS)
        body_, headers_ = multipart(list(zip(KEYS, TEXTS)), [("picture", png)])
        status, _, body = self.server.request("POST", "/cover", body_, headers_)
        self.assertEqual((status, body), (200, want), "posted PNG")

    def test_missing_key_keeps_preset(self):
        # Only the subject given: the other five boxes keep their texts,
        # exactly as the renderer's JSON object with one key does.
        with tempfile.TemporaryDirectory() as d:
            texts = os.path.join(d, "t.json")
            with open(texts, "w", encoding="utf-8") as f:
                f.write('{"subject": "物理"}')
            want = rendered("-t", texts)
        status, _, body = self.server.request("GET", "/cover.png?subject=%E7%89%A9%E7%90%86")
        self.assertEqual((status, body), (200, want))

    def test_cut_texts_are_named_and_fit_and_scale_are_the_renderers(self):
        # A subject that fits at 60 % of its size, a volume number that
        # doesn't fit even then.
        long = ["", "数学与逻辑", "12", "", "", ""]
        query = urlencode(dict(zip(KEYS, long)))
        cases = [
            # query, renderer's options, texts cut
            ("", [], "subject,volume"),
            ("&fit=1", ["--fit"], "volume"),
            ("&fit=1&scale=2", ["--fit", "--scale", "2"], "volume"),
            ("&scale=2&format=jpg", ["--scale", "2", "jpg"], "subject,volume"),
        ]
        for extra, options, cut in cases:
            with self.subTest(extra):
                status, headers, body = self.server.request("GET", "/cover.png?" + query + extra)
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("x-cover-cut"), cut)
                self.assertEqual(body, rendered(*options, *long))
                # Answered from the cache: the same header.
                _, again, _ = self.server.request("GET", "/cover.png?" + query + extra)
                self.assertEqual(again.get("x-cover-cut"), cut)
        status, headers, _ = self.server.request("GET", "/cover.png?subject=%E6%95%B0%E5%AD%A6")
        self.assertNotIn("x-cover-cut", headers, "nothing cut, nothing named")
        for bad in ("fit=yes", "scale=3", "scale=", "fit=1&fit=0"):
            with self.subTest(bad):
                status, headers, _ = self.server.request("GET", "/cover.png?" + bad)
                self.assertEqual((status, headers["cache-control"]), (400, "no-store"))

    def test_one_window_draws_every_cover_as_a_new_one_would(self):
        # A server draws all its covers in one window, set back between
        # them: a text, a picture or a refused picture left over from the
        # cover before would show in the next. Each cover must equal a fresh
        # process's. A server of its own, so that the order is this one.
        with open(PHOTO, "rb") as f:
            photo = f.read()
        a = dict(zip(KEYS, TEXTS))
        b = {"subject": "语文", "publisher": "另一家出版社\n第二行"}
        c = {"volume": "五年级"}
        steps = [("A", a, None), ("B with a picture", b, photo), ("A again", a, None),
                 ("C, the rest preset", c, None), ("B again", b, photo), ("a refused picture", b, b"not a picture"),
                 ("all preset", {}, None), ("C again", c, None)]
        fresh = {}

        def fresh_render(texts, picture):
            key = (tuple(sorted(texts.items())), picture is not None)
            if key not in fresh:
                with tempfile.TemporaryDirectory() as d:
                    path = os.path.join(d, "t.json")
                    with open(path, "w", encoding="utf-8") as f:
                        json.dump(texts, f, ensure_ascii=False)
                    fresh[key] = rendered("-t", path, *(["-i", PHOTO] if picture else []))
            return fresh[key]

        server = Server()
        try:
            for name, texts, picture in steps:
                # (A form needs one field at least: the presets ask for PNG.)
                fields = list(texts.items()) or [("format", "png")]
                body, headers = multipart(fields, [("picture", picture)] if picture else [])
                status, _, got = server.request("POST", "/cover", body, headers)
                if picture == b"not a picture":
                    self.assertEqual(status, 422, name)
                    continue
                self.assertEqual(status, 200, name)
                self.assertTrue(got == fresh_render(texts, picture), name + ": not the bytes a fresh renderer gives")
        finally:
            self.assertEqual(server.stop(), 0)

    def test_etag_and_conditional_get(self):
        status, headers, body = self.server.request("GET", "/cover.png?subject=etag")
        self.assertEqual(status, 200)
        tag = headers["etag"]
        self.assertIn("max-age", headers["cache-control"])
        status, headers2, body2 = self.server.request("GET", "/cover.png?subject=etag", headers={"If-None-Match": tag})
        self.assertEqual((status, body2, headers2["etag"]), (304, b"", tag))
        status, _, _ = self.server.request("GET", "/cover.png?subject=etag", headers={"If-None-Match": '"other", ' + tag})
        self.assertEqual(status, 304)
        status, headers3, body3 = self.server.request("GET", "/cover.png?subject=other")
        self.assertNotEqual(headers3["etag"], tag)
        status, _, body4 = self.server.request("GET", "/cover.png?subject=etag", headers={"If-None-Match": '"nope"'})
        self.assertEqual((status, body4), (200, body))

    def test_errors(self):
        # A BMP header claiming 8192 x 8192 pixels: over the server's cap,
        # under the decoders' own.
        big_bmp = (b"BM" + (54 + 16).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
                   + (40).to_bytes(4, "little") + (8192).to_bytes(4, "little") + (8192).to_bytes(4, "little")
                   + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24) + bytes(16))
        cases = [
            # name, method, path, body+headers, status, words in the reason, code
            ("text too long", "GET", "/cover.png?subject=" + "x" * 1001, None, 400, "at most 1000", "text-too-long"),
            ("text too long posted", "POST", "/cover", multipart([("editors", "长" * 1001)]), 400, "1001 characters",
             "text-too-long"),
            ("text of 1000 taken", "GET", "/cover.png?subject=" + "x" * 1000, None, 200, "", None),
            ("not UTF-8", "GET", "/cover.png?subject=%FF%FE", None, 400, "UTF-8", "text-not-utf8"),
            ("UTF-8 cut short", "GET", "/cover.png?subject=%E6%95", None, 400, "UTF-8", "text-not-utf8"),
            ("unknown parameter", "GET", "/cover.png?colour=red", None, 400, "unknown parameter", "unknown-field"),
            ("twice", "GET", "/cover.png?subject=a&subject=b", None, 400, "twice", "field-twice"),
            ("twice posted", "POST", "/cover", multipart([("subject", "a"), ("subject", "b")]), 400, "twice",
             "field-twice"),
            ("bad format", "GET", "/cover.png?format=gif", None, 400, "png or jpg", "bad-format"),
            ("a JPEG address asked for PNG", "GET", "/cover.jpg?format=png", None, 400, "JPEG", "bad-format"),
            ("bad format posted", "POST", "/cover", multipart([("format", "tiff")]), 400, "png or jpg", "bad-format"),
            ("not a picture", "POST", "/cover", multipart([], [("picture", b"hello, not a picture")]), 422,
             "JPEG, PNG, WebP", "picture-unrecognised"),
            ("empty picture", "POST", "/cover", multipart([], [("picture", b"")]), 422, "empty", "file-empty"),
            ("damaged picture", "POST", "/cover", multipart([], [("picture", b"BM" + bytes(60))]), 422, "JPEG",
             "picture-bad-header"),
            ("too many pixels", "POST", "/cover", multipart([], [("picture", big_bmp)]), 413, "16 megapixels",
             "picture-too-large"),
            ("too big", "POST", "/cover", multipart([], [("picture", bytes(21 * 1024 * 1024))]), 413, "20 MiB",
             "request-too-large"),
            ("not multipart", "POST", "/cover", (b"subject=x", {"Content-Type": "application/x-www-form-urlencoded"}),
             415, "multipart", "not-multipart"),
            ("unknown field", "POST", "/cover", multipart([("path", "/etc/passwd")]), 400, "unknown field",
             "unknown-field"),
            ("unknown route", "GET", "/etc/passwd", None, 404, "/cover.jpg, /cover, /favicon.ico", "no-such-page"),
            ("wrong method", "DELETE", "/cover.png", None, 405, "not allowed", "method-not-allowed"),
            ("address too long", "GET", "/cover.png?subject=" + "x" * 9000, None, 414, "POST", "address-too-long"),
        ]
        for (name, method, path, payload, want, words, code), accept in itertools.product(cases, ["*/*", JSON]):
            with self.subTest(name, accept=accept):
                body, headers = payload if payload else (None, {})
                try:
                    status, h, data = self.server.request(method, path, body, dict(headers, Accept=accept))
                except (ConnectionResetError, BrokenPipeError):
                    # The server refuses a body too large from its headers
                    # and closes the connection, which may reset it before
                    # this client has read the answer: then its log says.
                    self.assertEqual(want, 413, "connection reset")
                    self.assertTrue(wait_for(lambda: self.server.logged(r"POST /cover 413 ")), "no 413 logged")
                    continue
                self.assertEqual(status, want, data[:200])
                if want >= 400 and accept == JSON:
                    self.assertEqual((h["content-type"], json.loads(data)["code"]), (JSON, code))
                elif want >= 400:
                    self.assertTrue(h["content-type"].startswith("text/plain"))
                    self.assertEqual(data.count(b"\n"), 1, data)
                    self.assertIn(words.encode(), data)
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)

    def test_slow_client_is_cut_off(self):
        # A request that never finishes its headers holds a connection for
        # the header deadline (10 s), no longer; others are served meanwhile.
        s = socket.create_connection(("127.0.0.1", self.server.port))
        s.sendall(b"GET /cover.png HTTP/1.1\r\nHost: x\r\n")
        start = time.monotonic()
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)
        s.settimeout(20)
        try:
            while s.recv(4096):
                pass
        except ConnectionResetError:
            pass
        self.assertLess(time.monotonic() - start, 12)
        s.close()

    def test_one_log_line_per_request(self):
        # Each request, refused ones too, has one line: address, method,
        # path without the query, status, bytes, duration.
        marker = "logged" + str(time.monotonic_ns())
        self.server.request("GET", f"/healthz?secret={marker}")
        self.server.request("GET", f"/{marker}?secret=x")
        self.assertTrue(wait_for(lambda: self.server.logged(rf"GET /{marker}\?")))
        lines = [line for line in list(self.server.log) if marker in line or "GET /healthz?" in line]
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], r"^127\.0\.0\.1 GET /healthz\?\.\.\. 200 3 \d+\.\dms$")
        self.assertRegex(lines[1], rf"^127\.0\.0\.1 GET /{marker}\?\.\.\. 404 \d+ \d+\.\dms$")
        self.assertNotIn("secret", lines[0])


class QueueAndSignalTest(unittest.TestCase):
    def test_full_queue_is_503(self):
        server = Server("--queue", "1")
        try:
            results = []

            def one(i):
                results.append(server.request("GET", f"/cover.png?subject=q{i}"))

            threads = [threading.Thread(target=one, args=(i,)) for i in range(8)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            statuses = sorted(r[0] for r in results)
            self.assertIn(200, statuses)
            self.assertIn(503, statuses)
            self.assertEqual(set(statuses), {200, 503})
            for status, headers, _ in results:
                if status == 503:
                    self.assertEqual(headers["retry-after"], "1")
        finally:
            self.assertEqual(server.stop(), 0)

    def test_workers_share_a_port_and_stop_together(self):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen([SERVE, "--listen", f"127.0.0.1:{port}", "--workers", "2"],
                                stderr=subprocess.PIPE, env=env)
        pids = set()
        for _ in range(2):
            pids.add(re.search(r"pid (\d+)", proc.stderr.readline().decode()).group(1))
        self.assertEqual(len(pids), 2)
        for _ in range(4):
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            c.request("GET", "/healthz")
            self.assertEqual(c.getresponse().status, 200)
            c.close()
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=30), 0)
        proc.stderr.close()

    def test_sigterm_finishes_requests_in_hand(self):
        server = Server()
        with open(PHOTO, "rb") as f:
            photo = f.read()
        body, headers = multipart([("subject", "告别")], [("picture", photo)])
        results = []
        sent = threading.Semaphore(0)

        def slow():
            c = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
            c.request("POST", "/cover", body=body, headers=headers)
            sent.release()
            r = c.getresponse()
            results.append((r.status, r.read()))
            c.close()

        threads = [threading.Thread(target=slow) for _ in range(3)]
        for t in threads:
            t.start()
        # Every request sent whole and its connection taken, then the signal.
        for _ in threads:
            self.assertTrue(sent.acquire(timeout=30))
        self.assertTrue(wait_for(lambda: accept_queue(server.port) == 0))
        server.proc.send_signal(signal.SIGTERM)
        for t in threads:
            t.join()
        self.assertEqual([r[0] for r in results], [200, 200, 200])
        self.assertEqual(server.proc.wait(timeout=30), 0)
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", server.port), timeout=2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
