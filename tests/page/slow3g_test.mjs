// The web page over the slowest 3G link DevTools emulates (about 400 kbit/s
// each way, 2 s round trips), in a fresh browser (an empty cache): the page loads, its cover
// shows, and an edit shows a new cover, each within a deadline. Prints the
// bytes of the first view (everything fetched until the cover shows) and
// of the page itself; every request goes to the server.
import {fail, guard, main, puppeteer, shownCover, typeInto, viewports} from './pagelib.mjs';

const LINK = puppeteer.PredefinedNetworkConditions['Slow 3G'];
// Generous: at this speed a 300 KB cover alone takes six seconds, and every
// request costs two round trips more.
const LOAD_SECONDS = 60;
const EDIT_SECONDS = 60;
// What "light" means here, with room to grow: the page with its inline
// style and script, and the first view on a phone (page, icon and cover).
const PAGE_BYTES = 50000;
const FIRST_VIEW_BYTES = 400000;

async function within(seconds, what, check) {
  const start = Date.now();
  for (;;) {
    const value = await check().catch(() => null);
    if (value) return {value, seconds: (Date.now() - start) / 1000};
    if (Date.now() - start > seconds * 1000) throw new Error(`${what}: not within ${seconds} s`);
    await new Promise(r => setTimeout(r, 100));
  }
}

await main(async (server, browser) => {
  const vp = viewports[0];
  const page = await browser.newPage();
  const requests = guard(page, server.origin);
  await page.setViewport(vp);
  await page.emulateNetworkConditions(LINK);
  console.log(`link: ${LINK.download * 8 / 1000} kbit/s down, ${LINK.upload * 8 / 1000} kbit/s up, ` +
              `${LINK.latency} ms latency; ${vp.name}`);

  // Bytes on the wire per request, as DevTools counts them (headers too).
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const urls = new Map();
  const bytes = new Map();
  cdp.on('Network.requestWillBeSent', e => urls.set(e.requestId, e.request.url));
  cdp.on('Network.loadingFinished', e => bytes.set(e.requestId, e.encodedDataLength));

  page.goto(server.url, {timeout: LOAD_SECONDS * 1000}).catch(() => {});
  const loaded = await within(LOAD_SECONDS, 'the page loaded', () => page.evaluate(() => document.readyState === 'complete'));
  const first = await within(LOAD_SECONDS, 'the first cover shown', () => page.evaluate(shownCover));
  console.log(`page loaded in ${loaded.seconds.toFixed(1)} s, cover shown after ${(loaded.seconds + first.seconds).toFixed(1)} s`);

  let total = 0;
  let count = 0;
  let pageBytes = 0;
  for (const [id, n] of bytes) {
    const url = urls.get(id);
    if (!url.startsWith(server.origin + '/')) continue;  // blob: and data: cost nothing on the wire
    total += n;
    ++count;
    if (url === server.url) pageBytes = n;
    console.log(`  ${String(n).padStart(8)} B  ${url.slice(server.origin.length, server.origin.length + 100)}`);
  }
  console.log(`first view: ${total} bytes in ${count} requests (at most ${FIRST_VIEW_BYTES}); ` +
              `the page ${pageBytes} (at most ${PAGE_BYTES})`);
  if (!pageBytes || pageBytes > PAGE_BYTES) fail(`the page is ${pageBytes} bytes`);
  if (total > FIRST_VIEW_BYTES) fail(`the first view is ${total} bytes`);

  await typeInto(page, 'subject', '慢速网络');
  const edit = await within(EDIT_SECONDS, 'a new cover after an edit', async () => {
    const now = await page.evaluate(shownCover);
    return now && now !== first.value ? now : null;
  });
  console.log(`the edited cover shown after ${edit.seconds.toFixed(1)} s`);

  const foreign = requests.foreign();
  if (foreign.length) fail(`requests for another host: ${foreign.join(' ')}`);
  console.log(`${requests.seen.length} requests, all to ${server.origin}`);
});
