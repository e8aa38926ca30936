// The web page's row of the benchmark: its size, the time from opening the
// file to the title screen on the page, and the CPU the tab uses while the
// drill waits at a question for 10 s (Chromium's Performance.getMetrics).
//   node bench/browser_page.mjs build-web/debit-credit.html
// Uses the browser tests' npm packages (tests/browser: npm ci).
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium } from '../tests/browser/chromium.mjs';

const file = path.resolve(process.argv[2] || 'build-web/debit-credit.html');
const url = pathToFileURL(file).href;
const openings = 7;
const waited_ms = 10000;

// When the title screen's last line is on the page, on the page's clock (0: the navigation began).
function watchForTitle() {
  new MutationObserver((changes, observer) => {
    const rows = document.querySelector('.xterm-rows');
    if (rows && rows.textContent.includes('Нажмите клавишу')) {
      window.titleShownAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await launchChromium();
const times = [];
for (let i = 0; i < openings; ++i) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.evaluateOnNewDocument(watchForTitle);
  await page.goto(url);
  await page.waitForFunction(() => window.titleShownAt !== undefined, { polling: 10, timeout: 30000 });
  times.push(await page.evaluate(() => window.titleShownAt));
  await context.close();
}

// At the first question: the title's right arrow, the box's 8 s, the label's 2 s.
const context = await browser.createBrowserContext();
const page = await context.newPage();
await page.setViewport({ width: 1024, height: 768 });
await page.goto(url);
await page.waitForFunction(() => document.querySelector('.xterm-rows')?.textContent.includes('Нажмите клавишу'));
await page.keyboard.press('ArrowRight');
await page.waitForFunction(() => document.querySelector('.xterm-rows').textContent.includes('С помощью клавиш-стрелок'),
  { polling: 100, timeout: 30000 });
await new Promise(resolve => setTimeout(resolve, 500));  // the last frame drawn
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
const before = await metrics();
await new Promise(resolve => setTimeout(resolve, waited_ms));
const after = await metrics();
await browser.close();

const cpu_ms = name => (after[name] - before[name]) * 1000;
const elapsed_ms = (after.Timestamp - before.Timestamp) * 1000;
console.log(`page: ${path.basename(file)}, ${fs.statSync(file).size} bytes`);
console.log(`open to title screen: median ${median(times).toFixed(0)} ms of ${openings} openings ` +
  `(${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)} ms)`);
console.log(`waiting at a question for ${(elapsed_ms / 1000).toFixed(1)} s: main thread busy ${cpu_ms('TaskDuration').toFixed(1)} ms ` +
  `(${(cpu_ms('TaskDuration') / elapsed_ms * 100).toFixed(2)} % of one core), scripts ${cpu_ms('ScriptDuration').toFixed(1)} ms, ` +
  `${after.LayoutCount - before.LayoutCount} layouts, ${after.RecalcStyleCount - before.RecalcStyleCount} style recalculations`);
