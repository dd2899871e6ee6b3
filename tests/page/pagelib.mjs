// What the page's checks share: covermaker-serve on a free loopback port,
// Chromium that reaches nothing but 127.0.0.1, the npm packages from the
// build tree, a guard on every request the page makes, and waiting on a
// condition with a deadline.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const npmDir = process.env.COVER_NPM_DIR;
const modules = path.join(npmDir, 'node_modules');
export const require = createRequire(path.join(npmDir, 'package.json'));
export const puppeteer = require('puppeteer-core');

export async function lighthouseModule() {
  return import(pathToFileURL(path.join(modules, 'lighthouse', 'core', 'index.js')).href);
}

export function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}

// Polls `check` (sync or async) until it gives a true value; throws naming
// `what` after `seconds`.
export async function waitFor(check, what, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    let value;
    try {
      value = await check();
    } catch (e) {
      // A page in the middle of a navigation throws; try again.
      value = undefined;
    }
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise(r => setTimeout(r, 100));
  }
}

export async function startServer() {
  const program = process.env.COVER_SERVE_PROGRAM;
  const proc = spawn(program, ['--listen', '127.0.0.1:0'], {
    env: {...process.env, QT_QPA_PLATFORM: 'offscreen'},
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const log = [];
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the server did not start: ' + text)), 30000);
    proc.on('exit', code => reject(new Error(`the server ended (${code}): ${text}`)));
    proc.stderr.on('data', chunk => {
      text += chunk;
      log.push(String(chunk));
      const m = /127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
  });
  return {
    port,
    origin: `http://127.0.0.1:${port}`,
    url: `http://127.0.0.1:${port}/`,
    log,
    async stop() {
      if (proc.exitCode !== null) return;
      const ended = new Promise(r => proc.on('exit', r));
      proc.kill('SIGTERM');
      await ended;
    },
  };
}

// Chromium as installed by the system, headless; every host name but
// 127.0.0.1 resolves to nothing, no proxy, and none of the browser's own
// background traffic, so a request for another host fails where it is made.
export async function launchChromium() {
  const executablePath = process.env.COVER_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) throw new Error(`no Chromium at ${executablePath}: run scripts/deps.sh --test`);
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'cover-page-'));
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    pipe: true,
    userDataDir,
    defaultViewport: null,
    args: [
      '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--disable-domain-reliability',
      '--proxy-server=direct://', '--proxy-bypass-list=*',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  };
  return browser;
}

// Whether a URL the page asked for stays on the server or in the browser
// (data:, blob:, about: and the browser's own chrome: pages reach no host).
export function local(url, origin) {
  return url.startsWith(origin + '/') || !/^(https?|wss?|ftp):/i.test(url);
}

// Records every request the page makes; `foreign()` lists those for
// another host.
export function guard(page, origin) {
  const seen = [];
  page.on('request', r => seen.push(r.url()));
  return {
    seen,
    foreign: () => seen.filter(u => !local(u, origin)),
  };
}

// The phone and the desktop the page is made for.
export const viewports = [
  {name: 'phone 360x740', width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2},
  {name: 'desktop 1280x800', width: 1280, height: 800, isMobile: false, hasTouch: false, deviceScaleFactor: 1},
];

// The cover as the page shows it: an image at least 100 pixels wide that
// has loaded; its address, or null.
export const shownCover = `(() => {
  const img = [...document.images].find(i => i.complete && i.naturalWidth > 0 && i.getBoundingClientRect().width >= 100);
  return img ? img.currentSrc : null;
})()`;

// Replaces a field's text as someone typing would (select all, type).
export async function typeInto(page, name, text) {
  const field = await page.$(`[name="${name}"]`);
  if (!field) throw new Error(`the page has no field named ${name}`);
  await field.focus();
  await page.evaluate(el => el.select(), field);
  await page.keyboard.sendCharacter(text);
}

// Runs `body`, then ends the server and the browser whatever happened, and
// makes a thrown error fail the test.
export async function main(body) {
  const server = await startServer();
  let browser;
  try {
    browser = await launchChromium();
    await body(server, browser);
  } catch (e) {
    fail(e.stack || String(e));
  } finally {
    if (browser) await browser.close().catch(() => {});
    await server.stop();
  }
  if (process.exitCode) console.error('server log:\n' + server.log.join('').slice(-3000));
}
