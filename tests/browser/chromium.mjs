// Debian's chromium, headless, through the DevTools protocol; and the drill's
// page opened in it with everything it asks for and complains about recorded.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'debit-credit-chromium-'));
  const args = [
    '--headless=new',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--force-color-profile=srgb',  // screenshots in the page's own colours
    '--hide-scrollbars',
  ];
  // Chromium's sandbox refuses to start as root (CI runs the tests so).
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args,
  });
  browser.on('disconnected', () => {
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // A profile left in the temporary folder harms nothing.
    }
  });
  return browser;
}

// Opens `url` in a fresh browser context. `setup` runs in the page before its
// own scripts (the tests' hooks: window.debitCreditTest). Returns the page,
// every request it made and every console error, warning or uncaught exception.
export async function openPage(browser, url, { test = {}, viewport = { width: 1024, height: 768 }, hasTouch = false } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ ...viewport, hasTouch });
  const requests = [];
  const problems = [];
  page.on('request', request => requests.push(request.url()));
  page.on('console', message => {
    if (message.type() === 'error' || message.type() === 'warn') problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', error => problems.push(`uncaught: ${error.message}`));
  if (test) await page.evaluateOnNewDocument(hooks => { window.debitCreditTest = hooks; }, test);
  await page.goto(url);
  return { page, context, requests, problems };
}
