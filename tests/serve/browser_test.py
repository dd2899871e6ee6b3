#!/usr/bin/env python3
"""The web page in headless Chromium, driven over the DevTools protocol on a
pipe (no WebSocket, nothing downloaded): fill the six fields, pick a
picture, check that the preview is covermaker-render's cover for the same
texts and picture, save it, and photograph the page at 360 and 1280 pixels.

Chromium reaches only the server on 127.0.0.1: no proxy, every other host
name resolves to nothing, and the background services are off.

Environment: COVER_SERVE_PROGRAM, COVER_RENDER_PROGRAM, COVER_CORPUS_DIR;
COVER_SCREENSHOT_DIR, if set, receives serve-360.png and serve-1280.png.
Exit 77 (skipped) when Chromium is not installed.
"""
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SERVE = os.environ["COVER_SERVE_PROGRAM"]
RENDER = os.environ["COVER_RENDER_PROGRAM"]
# Chromium refuses a file path with ".." in it.
PHOTO = os.path.realpath(os.path.join(os.environ["COVER_CORPUS_DIR"], "jpeg", "libjpeg-turbo", "testorig.jpg"))
TEXTS = {"approval": "经全国恶搞教材审定委员会审定", "subject": "数学", "volume": "三年级上册",
         "course": "义务教育教科书", "editors": "主编 张三\n副主编 李四", "publisher": "封面工坊出版社"}
KEYS = ["approval", "subject", "volume", "course", "editors", "publisher"]


class DevTools:
    def __init__(self, proc, to_browser, from_browser):
        self.proc = proc
        self.out = to_browser
        self.inp = from_browser
        self.next_id = 0
        self.buffer = b""

    def send(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self.out, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
        raise TimeoutError(method)

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.inp, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)


def wait_for(check, what, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise TimeoutError(what)


def main():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("chromium is not installed; skipped")
        return 77
    work = tempfile.mkdtemp(prefix="cover-browser-")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    server = subprocess.Popen([SERVE, "--listen", "127.0.0.1:0"], stderr=subprocess.PIPE, env=env)
    port = int(re.search(r"127\.0\.0\.1:(\d+)/", server.stderr.readline().decode()).group(1))
    log = []
    threading.Thread(target=lambda: [log.append(line) for line in server.stderr], daemon=True).start()
    url = f"http://127.0.0.1:{port}/"

    to_r, to_w = os.pipe()
    from_r, from_w = os.pipe()
    profile = os.path.join(work, "profile")
    os.mkdir(profile)
    # Chromium reads commands on descriptor 3 and answers on 4.
    def child_fds():
        os.dup2(to_r, 3)
        os.dup2(from_w, 4)
    browser = subprocess.Popen(
        [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-default-apps", "--disable-extensions", "--no-proxy-server",
         "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
         "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
        preexec_fn=child_fds, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(to_r)
    os.close(from_w)
    tools = DevTools(browser, to_w, from_r)
    try:
        target = tools.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = tools.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

        def js(expression, await_promise=False):
            r = tools.send("Runtime.evaluate", {"expression": expression, "awaitPromise": await_promise,
                                                "returnByValue": True}, session)
            if "exceptionDetails" in r:
                raise RuntimeError(str(r["exceptionDetails"])[:500])
            return r["result"].get("value")

        def show(width, height, mobile):
            tools.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                              "deviceScaleFactor": 1, "mobile": mobile}, session)

        def preview():
            # The bytes the preview shows, read back from its blob (None
            # while a newer preview replaces it).
            try:
                return preview_bytes()
            except RuntimeError:
                return None

        def preview_bytes():
            return base64.b64decode(js("""(async () => {
                const b = new Uint8Array(await (await fetch(document.getElementById('cover').src)).arrayBuffer());
                let s = ''; for (const x of b) s += String.fromCharCode(x); return btoa(s); })()""", True))

        show(360, 780, True)
        tools.send("Page.enable", {}, session)
        tools.send("Page.navigate", {"url": url}, session)
        wait_for(lambda: js("document.readyState === 'complete' && document.getElementById('cover').naturalWidth === 560"),
                 "the first preview")

        # Type into each field as a user does, with the keyboard.
        for key in KEYS:
            js(f"document.querySelector('[name={key}]').focus()")
            for n, part in enumerate(TEXTS[key].split("\n")):
                if n:
                    tools.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                                          "windowsVirtualKeyCode": 13, "text": "\r"}, session)
                    tools.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Enter", "code": "Enter",
                                                          "windowsVirtualKeyCode": 13}, session)
                tools.send("Input.insertText", {"text": part}, session)
        doc = tools.send("DOM.getDocument", {}, session)["root"]["nodeId"]
        picker = tools.send("DOM.querySelector", {"nodeId": doc, "selector": "#picture"}, session)["nodeId"]
        tools.send("DOM.setFileInputFiles", {"nodeId": picker, "files": [PHOTO]}, session)

        with tempfile.TemporaryDirectory() as d:
            texts = os.path.join(d, "t.json")
            with open(texts, "w", encoding="utf-8") as f:
                json.dump(TEXTS, f, ensure_ascii=False)
            want_file = os.path.join(d, "want.png")
            subprocess.run([RENDER, "-o", want_file, "-t", texts, "-i", PHOTO], check=True, env=env)
            with open(want_file, "rb") as f:
                want = f.read()
        shown = wait_for(lambda: (lambda b: b if b == want else None)(preview()), "the preview to be the renderer's cover")
        assert shown == want
        assert js("document.getElementById('status').textContent") == ""

        # Save: the download is the cover, named after subject and volume.
        downloads = os.path.join(work, "downloads")
        os.mkdir(downloads)
        tools.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        js("document.getElementById('save').focus()")
        tools.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                              "windowsVirtualKeyCode": 13, "text": "\r"}, session)
        tools.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Enter", "code": "Enter",
                                              "windowsVirtualKeyCode": 13}, session)
        saved = os.path.join(downloads, "数学三年级上册.png")
        wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) == len(want), "the saved cover")
        with open(saved, "rb") as f:
            assert f.read() == want, "the saved file is not the cover"

        # A subject its place cuts even drawn smaller: the field says so,
        # and no longer once it is short again.
        js("document.querySelector('[name=subject]').select()")
        tools.send("Input.insertText", {"text": "数学与逻辑思维训练综合实践"}, session)
        wait_for(lambda: js("document.querySelector('[name=subject]').getAttribute('aria-invalid') !== null && "
                            "document.getElementById('cut-subject')?.textContent === '太长了，封面上只显示得下一部分'"),
                 "the subject marked as cut")
        js("document.querySelector('[name=subject]').select()")
        tools.send("Input.insertText", {"text": "数学"}, session)
        wait_for(lambda: js("document.getElementById('cut-subject') === null && "
                            "document.querySelector('[name=subject]').getAttribute('aria-invalid') === null"),
                 "the cut note gone")

        # The layout: at 360 pixels nothing is wider than the screen.
        assert js("document.documentElement.scrollWidth") <= 360, "the page is wider than a phone"
        shots = os.environ.get("COVER_SCREENSHOT_DIR", work)
        for width, height, mobile in [(360, 780, True), (1280, 900, False)]:
            show(width, height, mobile)
            wait_for(lambda: js("window.innerWidth") == width, f"the page laid out {width} wide")
            full = js("document.documentElement.scrollHeight")
            shot = tools.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                         "clip": {"x": 0, "y": 0, "width": width, "height": full, "scale": 1}},
                              session)
            with open(os.path.join(shots, f"serve-{width}.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        print("ok: preview and saved file are the renderer's cover; screenshots in", shots)
        return 0
    finally:
        browser.kill()
        browser.wait()
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
