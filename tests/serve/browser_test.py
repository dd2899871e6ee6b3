#!/usr/bin/env python3
"""The web page in headless Chromium, driven over the DevTools protocol on a
pipe (no WebSocket, nothing downloaded), as a phone (360x740, touch) and as
a desktop (1280x800), one page session each: type into the fields, pick
pictures (a small one, phone photos of 50 and 108 megapixels made here, an
EXIF-turned one, a broken one, a file that is no picture), check the
preview against covermaker-render's cover for the same texts and picture,
save it, open a share link, pretend to be a chat app, and photograph the
page at both widths.

Chromium reaches only the server on 127.0.0.1: no proxy, every other host
name resolves to nothing, and the background services are off.

Environment: COVER_SERVE_PROGRAM, COVER_RENDER_PROGRAM, COVER_CORPUS_DIR;
COVER_SCREENSHOT_DIR, if set, receives serve-360.png and serve-1280.png.
Exit 77 (skipped) when Chromium is not installed.
"""
import base64
import http.client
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
import urllib.parse

SERVE = os.environ["COVER_SERVE_PROGRAM"]
RENDER = os.environ["COVER_RENDER_PROGRAM"]
CORPUS = os.environ["COVER_CORPUS_DIR"]
# Chromium refuses a file path with ".." in it.
PHOTO = os.path.realpath(os.path.join(CORPUS, "jpeg", "libjpeg-turbo", "testorig.jpg"))
EXIF = os.path.realpath(os.path.join(CORPUS, "jpeg-exif", "exif-orientation-examples"))
TEXTS = {"approval": "经全国恶搞教材审定委员会审定", "subject": "数学", "volume": "7",
         "course": "义务教育教科书", "editors": "主编 张三\n副主编 李四", "publisher": "封面工坊出版社"}
KEYS = ["approval", "subject", "volume", "course", "editors", "publisher"]
STYLES = ["语文", "数学", "英语", "物理", "化学", "历史"]
LONG_PRESS = "长按封面，保存或发给朋友"
CUT_NOTE = "太长了，封面上只显示得下一部分"
PHONE = (360, 740, True)
DESKTOP = (1280, 800, False)


class DevTools:
    def __init__(self, proc, to_browser, from_browser):
        self.proc = proc
        self.out = to_browser
        self.inp = from_browser
        self.next_id = 0
        self.buffer = b""

    def send(self, method, params=None, session=None, timeout=60):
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
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)


def wait_for(check, what, timeout=30, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise TimeoutError(what)


# The mean difference per colour channel (0..255) between the cover on show
# and a PNG or JPEG given in base64, both drawn to a canvas.
DIFF_JS = """(async (want) => {
  const pixels = async blob => {
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height).data;
  };
  const bytes = Uint8Array.from(atob(want), ch => ch.charCodeAt(0));
  const a = await pixels(await (await fetch(document.getElementById('cover').src)).blob());
  const b = await pixels(new Blob([bytes]));
  if (a.length !== b.length) return 255;
  let sum = 0;
  for (let i = 0; i < a.length; i += 4)
    sum += Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
  return sum / (a.length / 4 * 3);
})(%s)"""

# A picture of four coloured quarters (red, green / blue, yellow; or
# mirrored), as a camera's JPEG or a PNG, in base64: turned, it shows.
QUARTERS_JS = """(async (w, h, type, mirrored) => {
  const c = new OffscreenCanvas(w, h);
  const g = c.getContext('2d');
  const colours = [['#dc2828', '#28b43c'], ['#283cc8', '#e6c828']];
  if (mirrored) colours.forEach(row => row.reverse());
  for (let y = 0; y < 2; ++y)
    for (let x = 0; x < 2; ++x) {
      g.fillStyle = colours[y][x];
      g.fillRect(x * (w >> 1), y * (h >> 1), x ? w - (w >> 1) : w >> 1, y ? h - (h >> 1) : h >> 1);
    }
  const blob = await c.convertToBlob({type, quality: 0.9});
  return await new Promise(resolve => {
    const r = new FileReader();
    r.onload = () => resolve(r.result.split(',')[1]);
    r.readAsDataURL(blob);
  });
})(%d, %d, %s, %s)"""

# Whether an element lies wholly inside the viewport and below the cover
# that stays at the top of a phone's screen.
IN_VIEW_JS = """((el) => {
  const r = el.getBoundingClientRect();
  const p = document.querySelector('.preview');
  const top = getComputedStyle(p).position === 'sticky' && p.getBoundingClientRect().top <= 0
    ? p.getBoundingClientRect().bottom : 0;
  return r.height > 0 && r.top >= top - 1 && r.bottom <= innerHeight + 1;
})(%s)"""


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

    def get(path):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        c.request("GET", path)
        r = c.getresponse()
        body = r.read()
        c.close()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, body

    def render(texts, picture=None, jpeg=False, style=None):
        """covermaker-render's cover with --fit, as the page asks for: in
        `style`, or else the one the subject names, or else 语文."""
        if style is None:
            subject = re.sub(r"[ \t\n\u3000]+", "", texts.get("subject", ""))
            style = subject if subject in STYLES else STYLES[0]
        texts_file = os.path.join(work, "texts.json")
        with open(texts_file, "w", encoding="utf-8") as f:
            json.dump(texts, f, ensure_ascii=False)
        out = os.path.join(work, "want.jpg" if jpeg else "want.png")
        subprocess.run([RENDER, "--fit", "--style", style, "-o", out, "-t", texts_file] + (["-i", picture] if picture else []),
                       check=True, env=env, stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()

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
        def new_tab():
            target = tools.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            return target, tools.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

        def evaluate(session, expression, await_promise=False):
            r = tools.send("Runtime.evaluate", {"expression": expression, "awaitPromise": await_promise,
                                                "returnByValue": True}, session)
            if "exceptionDetails" in r:
                raise RuntimeError(str(r["exceptionDetails"])[:500])
            return r["result"].get("value")

        # The phone photos, made in a tab of their own so their canvases
        # are gone before the page decodes them.
        target, maker = new_tab()
        photos = {}
        for name, w, h, kind, mirrored in [("50mp.jpg", 8192, 6144, "image/jpeg", False),
                                           ("108mp.jpg", 12000, 9000, "image/jpeg", True),
                                           ("quarters.png", 1100, 912, "image/png", False),
                                           ("mirrored.png", 1100, 912, "image/png", True)]:
            photos[name] = os.path.join(work, name)
            with open(photos[name], "wb") as f:
                f.write(base64.b64decode(evaluate(maker, QUARTERS_JS % (w, h, json.dumps(kind), json.dumps(mirrored)),
                                                  True)))
        tools.send("Target.closeTarget", {"targetId": target})
        # A 16-bit BMP: browsers show it, the server refuses that variant.
        unsupported = os.path.realpath(os.path.join(CORPUS, "bmp", "image-rs", "V3_R5_G6_B5.bmp"))
        text_file = os.path.join(work, "notes.txt")
        with open(text_file, "w") as f:
            f.write("这不是图片\n")

        target, session = new_tab()
        js = lambda expression, await_promise=False: evaluate(session, expression, await_promise)
        tools.send("Page.enable", {}, session)
        doc_node = lambda: tools.send("DOM.getDocument", {}, session)["root"]["nodeId"]

        def key(name, code, vk, text=None):
            down = {"type": "keyDown" if text else "rawKeyDown", "key": name, "code": code,
                    "windowsVirtualKeyCode": vk}
            if text:
                down["text"] = text
            tools.send("Input.dispatchKeyEvent", down, session)
            tools.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": name, "code": code,
                                                  "windowsVirtualKeyCode": vk}, session)

        def type_into(name, text):
            """Replaces a field's text from the keyboard, as a user does."""
            js(f"document.querySelector('[name={name}]').focus(); document.querySelector('[name={name}]').select()")
            key("Backspace", "Backspace", 8)
            for n, part in enumerate(text.split("\n")):
                if n:
                    key("Enter", "Enter", 13, "\r")
                if part:
                    tools.send("Input.insertText", {"text": part}, session)

        def pick(path):
            node = tools.send("DOM.querySelector", {"nodeId": doc_node(), "selector": "#picture"}, session)["nodeId"]
            tools.send("DOM.setFileInputFiles", {"nodeId": node, "files": [path]}, session)

        def click(selector):
            js(f"document.querySelector('{selector}').click()")

        def preview():
            # The bytes the preview shows (None while a newer one replaces it).
            try:
                return base64.b64decode(js("""(async () => {
                    const b = new Uint8Array(await (await fetch(document.getElementById('cover').src)).arrayBuffer());
                    let s = ''; for (const x of b) s += String.fromCharCode(x); return btoa(s); })()""", True))
            except RuntimeError:
                return None

        def shows(want, what):
            wait_for(lambda: preview() == want, what, timeout=60)

        def looks_like(want, what, tolerance=4.0):
            """Waits for a preview within `tolerance` of the PNG `want`."""
            b64 = json.dumps(base64.b64encode(want).decode())
            last = []
            def close():
                try:
                    last.append(js(DIFF_JS % b64, True))
                except RuntimeError:
                    return False
                return last[-1] < tolerance
            try:
                wait_for(close, what, timeout=90, step=0.5)
                print(f"{what}: {last[-1]:.2f} a channel from the renderer's")
            except TimeoutError:
                raise AssertionError(f"{what}: the preview differs by {last[-1] if last else '?'} a channel")

        def pressed():
            return js("[...document.querySelectorAll('#styles button')].filter(b => "
                      "b.getAttribute('aria-pressed') === 'true').map(b => b.getAttribute('aria-label'))")

        def field_texts():
            return json.loads(js("JSON.stringify(Object.fromEntries(%s.map(k => [k, document.querySelector("
                                 "'[name=' + k + ']').value])))" % json.dumps(KEYS)))

        def layout(width, height, mobile, user_agent=None):
            tools.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                              "deviceScaleFactor": 1, "mobile": mobile}, session)
            tools.send("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5}, session)
            tools.send("Emulation.setEmitTouchEventsForMouse", {"enabled": mobile}, session)
            tools.send("Emulation.setUserAgentOverride", {"userAgent": user_agent or ""}, session)

        def open_page(address):
            tools.send("Page.navigate", {"url": address}, session)
            wait_for(lambda: js("document.readyState === 'complete' && "
                                "document.getElementById('cover').complete && "
                                "document.getElementById('cover').naturalWidth === 560"), "the first preview")

        def check_shape(what):
            w, h = js("[document.getElementById('cover').getBoundingClientRect().width, "
                      "document.getElementById('cover').getBoundingClientRect().height]")
            assert abs(h / w - 816 / 560) <= 0.01 * 816 / 560, f"{what}: the preview is {w}x{h}"

        def screenshot(width):
            shots = os.environ.get("COVER_SCREENSHOT_DIR", work)
            js("window.scrollTo(0, 0)")
            full = js("document.documentElement.scrollHeight")
            shot = tools.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                         "clip": {"x": 0, "y": 0, "width": width, "height": full,
                                                                  "scale": 1}}, session)
            with open(os.path.join(shots, f"serve-{width}.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))

        # ---- The phone.
        layout(*PHONE)
        open_page(url)
        presets = json.loads(js("document.getElementById('cover-data').textContent"))["presets"]
        assert field_texts() == {k: presets[k].replace("\r\n", "\n") for k in KEYS}, "the fields start with the presets"
        check_shape("phone")
        assert js("document.documentElement.scrollWidth") <= 360, "the page is wider than a phone"
        assert js("document.getElementById('drop-hint').offsetParent === null"), "a drop and paste hint on a touch screen"
        assert not js("document.getElementById('save').hidden")

        # Typing in any field leaves the cover in view, the field below it,
        # also with the keyboard open (the screen 300 pixels shorter).
        for height in [PHONE[1], PHONE[1] - 300]:
            layout(PHONE[0], height, True)
            for name in KEYS:
                type_into(name, TEXTS[name])
                field = f"document.querySelector('[name={name}]')"
                wait_for(lambda: js(IN_VIEW_JS % field), f"the {name} field in sight at {height} pixels", timeout=5)
                assert js("(r => r.top >= 0 && r.bottom <= innerHeight)"
                          "(document.getElementById('cover').getBoundingClientRect())"), f"the cover is out of view ({name})"
        layout(*PHONE)
        # A phone is given the chat-sized JPEG from the start.
        assert js("document.getElementById('format').value") == "jpeg"
        pick(PHOTO)
        want = render(TEXTS, PHOTO, jpeg=True)
        shows(want, "the preview to be the renderer's cover")
        assert js("document.getElementById('status').textContent") == ""

        # Save: the download is the cover, named after subject and volume.
        downloads = os.path.join(work, "downloads")
        os.mkdir(downloads)
        tools.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        click("#save")
        saved = os.path.join(downloads, "数学7.jpg")
        wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) == len(want), "the saved cover")
        with open(saved, "rb") as f:
            assert f.read() == want, "the saved file is not the cover"

        # A subject its place cuts even drawn smaller: the server names it,
        # the field says so, and no longer once it is short again.
        long_subject = "数学与逻辑思维训练综合实践"
        status, headers, _ = get("/cover.png?fit=1&subject=" + urllib.parse.quote(long_subject))
        assert status == 200 and headers.get("x-cover-cut") == "subject", headers
        type_into("subject", long_subject)
        wait_for(lambda: js("document.querySelector('[name=subject]').getAttribute('aria-invalid') !== null && "
                            f"document.getElementById('cut-subject')?.textContent === '{CUT_NOTE}'"),
                 "the subject marked as cut")
        type_into("subject", TEXTS["subject"])
        wait_for(lambda: js("document.getElementById('cut-subject') === null && "
                            "document.querySelector('[name=subject]').getAttribute('aria-invalid') === null"),
                 "the cut note gone")

        # A cleared field is empty on the cover, not back to its preset.
        type_into("volume", "")
        cleared = dict(TEXTS, volume="")
        want = render(cleared, PHOTO, jpeg=True)
        assert want != render(dict(TEXTS, volume=presets["volume"]), PHOTO, jpeg=True)
        shows(want, "the cover without a volume number")

        # Files the page can't use: a message next to the picker, in view,
        # and the next edit still updates the cover with the last good
        # picture. What the browser can't read is never sent.
        js("window.requests = 0; { const f = window.fetch; window.fetch = (...a) => (++window.requests, f(...a)); }")
        for path, words in [(text_file, "读不出这张图片"), (unsupported, "编码方式不受支持")]:
            js("document.activeElement.blur(); window.scrollTo(0, document.documentElement.scrollHeight)")
            pick(path)
            wait_for(lambda: words in js("document.getElementById('picture-note').textContent"),
                     f"the message for {os.path.basename(path)}")
            assert js(IN_VIEW_JS % "document.getElementById('picture-note')"), "the message is out of view"
            if path == text_file:
                assert js("window.requests") == 0, "a file the browser can't read was sent"
        # The subject 英语 calls up the 英语 style.
        type_into("subject", "英语")
        cleared["subject"] = "英语"
        shows(render(cleared, PHOTO, jpeg=True, style="英语"), "the 英语 cover after a refused picture")
        assert js("document.getElementById('status').textContent") == ""
        assert pressed() == ["英语"], pressed()

        # Phone photos come out upright and whole: a 50 and a 108 megapixel
        # one, shrunk here, and one the camera stored turned.
        for name, small in [("50mp.jpg", "quarters.png"), ("108mp.jpg", "mirrored.png")]:
            pick(photos[name])
            looks_like(render(cleared, photos[small]), f"the cover of the {name} photo")
            assert js("document.getElementById('picture-note').textContent") == ""
        pick(os.path.join(EXIF, "Landscape_6.jpg"))
        looks_like(render(cleared, os.path.join(EXIF, "Landscape_1.jpg")), "the cover of a turned photo")

        # A picked style stays whatever the subject says.
        click("#clear")
        js("document.querySelector('#styles [data-style=物理]').click()")
        type_into("subject", "数学")
        shows(render(dict(cleared, subject="数学"), jpeg=True, style="物理"), "the picked 物理 cover")
        assert pressed() == ["物理"], pressed()

        # One button puts the presets back.
        click("#reset")
        assert field_texts() == {k: presets[k].replace("\r\n", "\n") for k in KEYS}

        # A share link opens the same texts, and its preview image is the
        # renderer's JPEG of them.
        shared = {"subject": "英语 & <美术>", "volume": "", "editors": "主编 100% 王五\n副主编 #1"}
        for name, text in shared.items():
            type_into(name, text)
        click("#copy")
        link = wait_for(lambda: js("document.getElementById('link').value"), "the share link")
        assert link.startswith(url + "?") and link.endswith("&style=" + urllib.parse.quote("物理")), link
        layout(*PHONE)
        open_page(link)
        assert field_texts() == dict({k: presets[k].replace("\r\n", "\n") for k in KEYS}, **shared)
        assert pressed() == ["物理"], pressed()
        assert js("document.querySelector('link[rel=canonical]').href") == link
        image = js("document.querySelector('meta[property=\"og:image\"]').content")
        assert image == js("document.querySelector('meta[name=\"twitter:image\"]').content")
        status, headers, body = get(urllib.parse.urlsplit(image)._replace(scheme="", netloc="").geturl())
        assert status == 200 and headers["content-type"] == "image/jpeg"
        assert body == render(shared, jpeg=True, style="物理"), "the link's preview image is not the renderer's JPEG"
        # A link whose style is the one its subject calls up (the address
        # bar of a page that followed its subject) keeps following it.
        open_page(url + "?subject=" + urllib.parse.quote("数学") + "&style=" + urllib.parse.quote("数学"))
        assert pressed() == ["数学"], pressed()
        type_into("subject", "化学")
        wait_for(lambda: pressed() == ["化学"], "the 化学 swatch following the subject")
        open_page(url)
        screenshot(360)

        # Chat apps: a long press saves, so no download button there.
        android = "Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36"
        for agent, chat in [(android + " XWEB/1300 MMWEBSDK/20240404 MMWEBID/1 MicroMessenger/8.0.49.2600 WeChat/arm64", True),
                            (android + " V1_AND_SQ_9.0.50_6000_YYB_D QQ/9.0.50.16545 NetType/WIFI", True),
                            (android, False)]:
            layout(*PHONE, user_agent=agent)
            open_page(url)
            assert js("!document.getElementById('longpress').hidden && "
                      f"document.getElementById('longpress').textContent === '{LONG_PRESS}'") == chat, agent
            assert js("document.getElementById('save').offsetParent === null") == chat, agent
            # There, the app's long-press menu wants a picture it can fetch.
            assert js("document.getElementById('cover').src.startsWith('http:')") == chat, agent

        # ---- The desktop: fields and cover side by side, saving above the fold.
        layout(*DESKTOP)
        open_page(url)
        check_shape("desktop")
        assert js("document.getElementById('format').value") == "png"
        shows(render({}), "the desktop's preview to be the renderer's PNG")
        assert js("(s => s.top >= 0 && s.bottom <= innerHeight)(document.getElementById('save').getBoundingClientRect())"), \
            "保存封面 is below the fold"
        assert js("document.getElementById('cover').getBoundingClientRect().left >= "
                  "document.getElementById('texts').getBoundingClientRect().right"), "the cover is not beside the fields"
        assert js("document.getElementById('drop-hint').offsetParent !== null"), "no drop hint with a mouse"

        # A dropped file that is no picture is answered, not ignored.
        x, y = js("(r => [r.x + r.width / 2, r.y + r.height / 2])(document.getElementById('drop').getBoundingClientRect())")
        dragged = {"items": [], "files": [text_file], "dragOperationsMask": 1}
        for kind in ["dragEnter", "dragOver", "drop"]:
            tools.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": dragged}, session)
        wait_for(lambda: "不是图片" in js("document.getElementById('picture-note').textContent"),
                 "the message for a dropped file that is no picture")
        screenshot(1280)
        print("ok: phone and desktop pages make the renderer's covers; screenshots in",
              os.environ.get("COVER_SCREENSHOT_DIR", work))
        return 0
    finally:
        browser.kill()
        browser.wait()
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
