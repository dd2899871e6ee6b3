// axe-core on the web page at the phone's and the desktop's size, in the
// states people meet: fresh, with a subject too long for its place (the
// field marked), and after a file that is no picture (the message shown).
// Every rule axe runs by default (WCAG 2 A and AA and its best practices):
// no violation in any state.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fail, guard, main, require, shownCover, typeInto, viewports, waitFor} from './pagelib.mjs';

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const TOO_LONG = '数学与逻辑思维训练综合实践';

// A file named as a picture that no decoder takes.
const notPicture = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'cover-axe-')), 'not-a-picture.png');
fs.writeFileSync(notPicture, 'this is a text file, not a picture\n');

async function violations(page) {
  // Evaluated over DevTools, so the page's Content-Security-Policy does
  // not apply to the injected script.
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const r = await window.axe.run(document, {resultTypes: ['violations']});
    return {
      passed: r.passes.length,
      found: r.violations.map(v => ({
        id: v.id, impact: v.impact, help: v.help,
        nodes: v.nodes.map(n => ({target: n.target.join(' '), summary: n.failureSummary})),
      })),
    };
  });
}

function report(where, found) {
  for (const v of found) {
    console.log(`${where}: ${v.id} (${v.impact}): ${v.help}`);
    for (const n of v.nodes) console.log(`    ${n.target}\n      ${String(n.summary).replace(/\n/g, '\n      ')}`);
  }
}

// What the page's live regions and alerts say now.
const liveTexts = () => [...document.querySelectorAll('[role=status],[role=alert],[aria-live]')]
  .map(e => (e.getClientRects().length > 0 ? e.textContent.trim() : ''));

await main(async (server, browser) => {
  for (const vp of viewports) {
    const page = await browser.newPage();
    const requests = guard(page, server.origin);
    await page.setViewport(vp);
    await page.goto(server.url, {waitUntil: 'load'});
    const states = [
      ['fresh', async () => waitFor(() => page.evaluate(shownCover), 'the first cover')],
      ['a subject too long', async () => {
        await typeInto(page, 'subject', TOO_LONG);
        await waitFor(() => page.$eval('[name=subject]', f => ['', 'true'].includes(f.getAttribute('aria-invalid'))),
                      'the subject field marked as cut');
      }],
      ['a file that is no picture', async () => {
        const before = await page.evaluate(liveTexts);
        const picker = await page.$('input[type=file]');
        await picker.uploadFile(notPicture);
        // A new message, and not one saying the file is still being read.
        await waitFor(async () => (await page.evaluate(liveTexts))
                        .some((t, i) => t !== '' && t !== before[i] && !t.endsWith('…')),
                      'a message on the refused file');
      }],
    ];
    for (const [state, reach] of states) {
      await reach();
      const {passed, found} = await violations(page);
      console.log(`${vp.name}, ${state}: ${passed} rules passed, ${found.length} violated`);
      if (found.length) {
        report(`${vp.name}, ${state}`, found);
        fail(`${vp.name}, ${state}: axe found ${found.map(v => v.id).join(', ')}`);
      }
    }
    if (requests.foreign().length) fail(`requests for another host: ${requests.foreign().join(' ')}`);
    await page.close();
  }
});
fs.rmSync(path.dirname(notPicture), {recursive: true, force: true});
