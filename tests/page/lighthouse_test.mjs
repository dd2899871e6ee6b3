// Lighthouse on the web page, as a phone (its default: a mid-range phone on
// a slow 4G link, simulated) and as a desktop: performance, accessibility,
// best practices and SEO each at least MIN_SCORE. A failing category prints
// its failing audits with their details. Performance is timed on a shared
// machine, so a form factor that falls short is run again, up to RUNS times
// in all, and passes when one run passes every category. Every request of
// the run must go to the server. Each form factor's last report is left in
// the working directory (lighthouse-mobile.json, lighthouse-desktop.json).
import fs from 'node:fs';
import {fail, guard, lighthouseModule, local, main, viewports} from './pagelib.mjs';

const MIN_SCORE = 95;
const RUNS = 3;
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

function failingAudits(lhr, category) {
  const lines = [];
  for (const ref of lhr.categories[category].auditRefs) {
    const audit = lhr.audits[ref.id];
    if (audit.score === null || audit.score >= 1) continue;
    if (['notApplicable', 'manual', 'informative'].includes(audit.scoreDisplayMode)) continue;
    lines.push(`  ${ref.id} (score ${audit.score}, weight ${ref.weight}): ${audit.title}` +
               (audit.displayValue ? ` — ${audit.displayValue}` : ''));
    const items = audit.details && audit.details.items;
    if (items && items.length) lines.push('    ' + JSON.stringify(items).slice(0, 1500));
    if (audit.explanation) lines.push('    ' + audit.explanation);
  }
  return lines;
}

await main(async (server, browser) => {
  const {default: lighthouse, desktopConfig} = await lighthouseModule();
  // A plain visit first, as a phone and as a desktop: the first page a fresh browser shows pays for
  // starting its caches (fonts, styles: here about twice the style and
  // layout time of the pages after it), which a phone has long done; and
  // the server draws the preset covers once and keeps them, as a running
  // server has. Both would otherwise be timed on these same cores as the
  // page's own work.
  for (const vp of viewports) {
    const warm = await browser.newPage();
    await warm.setViewport(vp);
    await warm.goto(server.url, {waitUntil: 'networkidle0'});
    await warm.close();
  }
  for (const [formFactor, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
    let passed = false;
    for (let run = 1; run <= RUNS && !passed; ++run) {
      const page = await browser.newPage();
      const requests = guard(page, server.origin);
      const result = await lighthouse(server.url, {
        output: 'json',
        logLevel: 'error',
        onlyCategories: CATEGORIES,
      }, config, page);
      await page.close();
      // The whole report of the last run stays beside the test, for a look.
      fs.writeFileSync(`lighthouse-${formFactor}.json`, result.report);
      const lhr = result.lhr;
      if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.code} ${lhr.runtimeError.message}`);
      const scores = CATEGORIES.map(c => [c, Math.round(lhr.categories[c].score * 100)]);
      console.log(`${formFactor} run ${run}: ` + scores.map(([c, s]) => `${c} ${s}`).join(', ') +
                  ` (host CPU benchmark index ${Math.round(lhr.environment.benchmarkIndex)})`);
      const m = lhr.audits.metrics && lhr.audits.metrics.details && lhr.audits.metrics.details.items[0];
      if (m) {
        console.log(`  FCP ${m.firstContentfulPaint} ms, LCP ${m.largestContentfulPaint} ms, ` +
                    `TBT ${m.totalBlockingTime} ms, CLS ${m.cumulativeLayoutShift}, SI ${m.speedIndex} ms`);
      }
      const phases = lhr.audits['largest-contentful-paint-element']?.details?.items?.[1]?.items;
      if (phases) console.log('  LCP: ' + phases.map(p => `${p.phase} ${Math.round(p.timing)} ms`).join(', '));

      // The run's own network log and the page's requests: nothing leaves
      // for another host.
      const items = lhr.audits['network-requests'].details?.items || [];
      const logged = items.map(i => i.url);
      console.log(`  ${items.length} requests, ${items.reduce((n, i) => n + (i.transferSize || 0), 0)} bytes: ` +
                  items.map(i => `${i.url.replace(server.origin, '').slice(0, 40)} ${i.transferSize}`).join(', '));
      const foreign = [...logged.filter(u => !local(u, server.origin)), ...requests.foreign()];
      if (!logged.length) throw new Error('Lighthouse logged no request');
      if (foreign.length) {
        fail(`${formFactor}: requests for another host: ${[...new Set(foreign)].join(' ')}`);
        return;
      }

      const low = scores.filter(([, s]) => s < MIN_SCORE);
      passed = low.length === 0;
      // Only performance depends on the machine's load; any other
      // shortfall is the page's and is not run again.
      const timed = low.every(([c]) => c === 'performance');
      if (!passed) {
        for (const [c, s] of low) console.log(`${formFactor}: ${c} ${s} < ${MIN_SCORE}\n` + failingAudits(lhr, c).join('\n'));
        // Where the main thread's time went, as simulated on the phone.
        const tasks = lhr.audits['long-tasks']?.details?.items || [];
        if (tasks.length) {
          console.log('  long tasks: ' + tasks.map(t => `${Math.round(t.duration)} ms at ${Math.round(t.startTime)} ms ` +
                                                      `(${t.url.replace(server.origin, '')})`).join(', '));
        }
        const work = lhr.audits['mainthread-work-breakdown']?.details?.items || [];
        if (work.length) console.log('  main thread: ' + work.map(w => `${w.groupLabel} ${Math.round(w.duration)} ms`).join(', '));
        if (!timed) break;
      }
    }
    if (!passed) fail(`${formFactor}: a category scored below ${MIN_SCORE}`);
  }
});
