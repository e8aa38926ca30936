// The drill's web page for a screen reader, the keyboard alone and a phone,
// in headless Chromium: what its accessibility tree says during a whole
// drill, axe-core's rules, the Tab order, the text view answered by taps on a
// phone held upright, the high-contrast switch and the licences.
//   DEBIT_CREDIT_PAGE=build-web/debit-credit.html DEBIT_CREDIT_PAGE_REFERENCE=build/tests/page_reference \
//   node tests/browser/a11y_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launchChromium, openPage } from './chromium.mjs';

const pageUrl = pathToFileURL(path.resolve(process.env.DEBIT_CREDIT_PAGE || 'build-web/debit-credit.html')).href;
const reference = JSON.parse(execFileSync(process.env.DEBIT_CREDIT_PAGE_REFERENCE || 'build/tests/page_reference',
  { encoding: 'utf8' }));
const operationCount = reference.operations.length;
// As a page shows text: runs of blanks are one.
const collapsed = text => text.replace(/\s+/g, ' ');
const operationTexts = reference.operations.map(o => collapsed(o.text));
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const sideName = { debit: 'Дебет', credit: 'Кредит' };
const otherSide = side => (side === 'debit' ? 'credit' : 'debit');
const phone = { viewport: { width: 390, height: 844 }, hasTouch: true };

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

// A page on the virtual clock, its pauses held until released when `hold`.
async function open({ query = '', hold = false, viewport, hasTouch } = {}) {
  const opened = await openPage(browser, pageUrl + query, { test: { virtualClock: true, holdPauses: hold }, viewport, hasTouch });
  opened.finish = async () => {
    assert.deepEqual(opened.problems, [], 'the console had errors or warnings');
    await opened.context.close();
  };
  return opened;
}

// Until the drill waits (for a key, or in a held pause) with every frame drawn; returns which.
async function settled(page) {
  const handle = await page.waitForFunction(() => {
    const t = window.debitCreditTest;
    if (!t.frames || t.unparsed !== 0) return false;
    return t.ended !== null ? 'ended' : t.waiting === 'key' ? 'key' : t.waiting === 'pause' && t.release ? 'pause' : false;
  }, { polling: 5, timeout: 30000 });
  return handle.jsonValue();
}

// Lets a held pause run to its end and waits for what comes next.
async function release(page) {
  await page.evaluate(() => window.debitCreditTest.release());
  return settled(page);
}

// The operation (1-54) whose text a page shows.
function operationOf(text) {
  const n = operationTexts.indexOf(collapsed(text).trim()) + 1;
  assert.ok(n > 0, `no operation reads "${text}"`);
  return n;
}

// The live regions as the accessibility tree has them: each one's politeness and its text.
async function liveRegions(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map(node => [node.nodeId, node]));
  const textOf = node => (node.role?.value === 'StaticText' ? [node.name.value] : [])
    .concat(...(node.childIds || []).map(id => textOf(byId.get(id))));
  const regions = {};
  for (const node of nodes) {
    const live = node.properties?.find(p => p.name === 'live')?.value.value;
    if (!node.ignored && (node.role?.value === 'log' || node.role?.value === 'alert'))
      regions[node.role.value] = { live, text: textOf(node).join(' ') };
  }
  return regions;
}

test('a whole drill in the accessibility tree: the title, the box, every operation, each warning, the percentage', async () => {
  const { page, finish } = await open({ hold: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Accessibility.enable');
  // What the live regions hold at every wait, new lines only, in order.
  const heard = [];
  const urgent = [];
  const last = { log: '', alert: '' };
  const listen = async () => {
    const regions = await liveRegions(cdp);
    assert.equal(regions.log.live, 'polite');
    assert.equal(regions.alert.live, 'assertive');
    for (const [name, into] of [['log', heard], ['alert', urgent]]) {
      const { text } = regions[name];
      if (text && text !== last[name]) into.push(text);
      last[name] = text;
    }
    return regions.log.text;
  };
  let state = await settled(page);
  await listen();
  await page.keyboard.press('ArrowRight');
  const wrong = [];
  const counters = [];
  let question = 0;
  while ((state = await settled(page)) !== 'ended') {
    const said = await listen();
    if (state === 'pause') {
      await release(page);
      continue;
    }
    if (said.includes('Процент правильных ответов')) {
      await page.keyboard.press('ArrowRight');
      continue;
    }
    // A question waits: its operation is the log's news, answered wrongly every seventh time.
    const found = operationTexts.findIndex((text, i) => said.includes(text) &&
      !operationTexts.some((longer, j) => j !== i && longer.includes(text) && said.includes(longer)));
    assert.ok(found >= 0, `no operation in "${said}"`);
    const operation = reference.operations[found];
    ++question;
    const side = question % 7 === 1 ? otherSide(operation.side) : operation.side;
    if (side !== operation.side) wrong.push(operation);
    counters.push(`Заданных вопросов: ${question}, правильных ответов: ${question - wrong.length}.`);
    await page.keyboard.press(side === 'debit' ? 'ArrowLeft' : 'ArrowRight');
    await page.keyboard.press('Enter');
  }
  assert.equal(question, operationCount);
  // The counters after each answer, though the next question follows at once.
  for (const line of counters) assert.ok(heard.some(text => text.includes(line)), `never said: ${line}`);
  const all = heard.join('\n');
  const percent = ((operationCount - wrong.length) * 100 / operationCount).toFixed(2);
  // Each in its place: the title before the box, the box before the first question, the percentage last.
  const order = [/Лабораторная работа номер 2 \(часть 1\)/, /Определите!/, /Вопрос 1 из 54/,
    new RegExp(`Процент правильных ответов: ${percent.replace('.', '\\.')}`)].map(pattern => heard.findIndex(t => pattern.test(t)));
  assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), `out of order: ${order}\n${all}`);
  for (const text of operationTexts) assert.ok(all.includes(text), `never said: ${text}`);
  // Every warning, assertive, names the correct side.
  assert.deepEqual(urgent, wrong.map(o => `Внимание! Вы ответили неверно — это «${sideName[o.side]}».`));
  await finish();
});

// axe-core's violations on the page as it is now, each with the elements it found.
async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const { violations } = await axe.run({ resultTypes: ['violations'], elementRef: true });
    return violations.map(v => ({ id: v.id, inTerminal: v.nodes.every(n => n.element.closest('#terminal') !== null),
      targets: v.nodes.map(n => n.target.join(' ')) }));
  });
}

// The contrast of every cell of the terminal's rows against its background, lowest first.
async function cellContrasts(page) {
  return page.evaluate(() => {
    const rgb = text => text.match(/[\d.]+/g).slice(0, 4).map(Number);
    const luminance = ([r, g, b]) => [r, g, b].map(c => {
      c /= 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
    const terminalBackground = rgb(getComputedStyle(document.querySelector('#terminal .xterm-viewport')).backgroundColor);
    const ratios = [];
    for (const span of document.querySelectorAll('#terminal .xterm-rows span')) {
      if (!span.textContent.trim()) continue;
      const style = getComputedStyle(span);
      const background = rgb(style.backgroundColor);
      const [a, b] = [luminance(rgb(style.color)), luminance(background[3] === 0 ? terminalBackground : background)];
      ratios.push({ ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05), text: span.textContent.trim() });
    }
    return ratios.sort((x, y) => x.ratio - y.ratio);
  });
}

// Walks a drill to its first question and answers it wrongly, holding the warning.
async function toWarning(page) {
  await settled(page);
  await page.keyboard.press('ArrowRight');
  while (await settled(page) === 'pause') await release(page);
  const n = await page.evaluate(() => window.debitCreditTest.announcements.findLast(a => a.kind === 'operation').operation);
  await page.keyboard.press(reference.operations[n - 1].side === 'debit' ? 'ArrowRight' : 'ArrowLeft');
  await page.keyboard.press('Enter');
  assert.equal(await settled(page), 'pause');
}

test('axe-core: nothing but the prescribed colours\' contrast on the grid, nothing at all with high contrast or in the text view', async () => {
  for (const { name, contrast, textView } of [
    { name: 'the grid', contrast: false, textView: false },
    { name: 'the grid, high contrast', contrast: true, textView: false },
    { name: 'the text view', contrast: false, textView: true },
    { name: 'the text view, high contrast', contrast: true, textView: true },
  ]) {
    const { page, finish } = await open({ hold: true });
    if (contrast) await page.click('#contrast-switch');
    if (textView) await page.click('#text-switch');
    await page.focus('.xterm-helper-textarea');
    // The title, then the warning after a wrong answer with the counters and the operation on the screen.
    const found = [...await axeViolations(page)];
    await toWarning(page);
    found.push(...await axeViolations(page));
    const contrasts = await cellContrasts(page);
    if (contrast) {
      assert.deepEqual(found, [], name);
      assert.ok(contrasts[0].ratio >= 4.5, `${name}: "${contrasts[0].text}" at ${contrasts[0].ratio.toFixed(2)}:1`);
    } else {
      const others = found.filter(v => v.id !== 'color-contrast' || !v.inTerminal);
      assert.deepEqual(others, [], name);
      // The prescribed colours stay: the operation's red on light grey is below 4.5:1.
      if (!textView) assert.ok(contrasts[0].ratio < 4.5, `${name}: the prescribed colours changed`);
    }
    await finish();
  }
});

test('every control named in Russian, one h1, lang="ru"; the grid is out of the accessibility tree', async () => {
  const { page, finish } = await open();
  await settled(page);
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const controls = nodes.filter(n => !n.ignored && ['button', 'link', 'textbox', 'DisclosureTriangle'].includes(n.role?.value));
  assert.ok(controls.length >= 8, JSON.stringify(controls.map(n => n.name?.value)));
  for (const control of controls) assert.match(control.name?.value || '', /[а-яё]/i, `${control.role.value} "${control.name?.value}"`);
  const textbox = controls.find(n => n.role.value === 'textbox');
  assert.match(textbox.name.value, /^Тренажёр/);
  const headings = nodes.filter(n => !n.ignored && n.role?.value === 'heading' &&
    n.properties.some(p => p.name === 'level' && p.value.value === 1));
  assert.deepEqual(headings.map(n => n.name.value), ['Дебет или кредит — тренажёр']);
  assert.equal(await page.$eval('html', html => html.lang), 'ru');
  // The title's cells are on the screen, but none of their words is in the tree.
  const names = nodes.filter(n => !n.ignored).map(n => n.name?.value || '').join('\n');
  assert.ok(!names.includes('Нажмите клавишу "стрелка вправо"'), 'the grid\'s rows are in the accessibility tree');
  assert.equal(await page.$eval('.xterm-helper-textarea', t => t.getAttribute('inputmode')), 'none');
  await finish();
});

// What has the focus, in a few words.
const focused = page => page.evaluate(() => {
  const element = document.activeElement;
  if (element === document.body) return '';
  return element.classList.contains('xterm-helper-textarea') ? 'drill' : element.textContent.trim().split('\n')[0];
});

// Presses Tab until the drill has the focus again; the controls on the way.
async function tabRound(page) {
  const visited = [];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press('Tab');
    const at = await focused(page);
    if (at === 'drill') return visited;
    visited.push(at);
  }
  throw new Error(`Tab never came back to the drill: ${visited.join(', ')}`);
}

test('Tab goes through every control and back to the drill, whose keys work again; the CSV link gives the focus back', async () => {
  const { page, finish } = await open();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'debit-credit-download-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await settled(page);
  assert.equal(await focused(page), 'drill');
  const options = ['Крупный текст', 'Высокий контраст', 'Лицензии'];
  const keys = ['← Дебет', 'Кредит →', 'Ввод', 'Выход'];
  const visited = await tabRound(page);
  assert.deepEqual(visited.filter(name => name !== ''), [...keys, ...options]);
  // Back in the drill, its keys act: the title's right arrow, then a question answered.
  await page.keyboard.press('ArrowRight');
  assert.equal(await settled(page), 'key');
  const answer = async () => {
    const n = await page.evaluate(() => window.debitCreditTest.announcements.findLast(a => a.kind === 'operation').operation);
    await page.keyboard.press(reference.operations[n - 1].side === 'debit' ? 'ArrowLeft' : 'ArrowRight');
    await page.keyboard.press('Enter');
    await settled(page);
  };
  await answer();
  assert.equal(await page.evaluate(() => window.debitCreditTest.announcements.findLast(a => a.kind === 'counters').right), 1);
  // Shift-Tab goes the other way round.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(page), 'Лицензии');
  await page.focus('.xterm-helper-textarea');
  for (let question = 2; question <= operationCount; ++question) await answer();
  // The final screen offers the CSV; after it the right arrow still ends the drill.
  assert.deepEqual((await tabRound(page)).filter(name => name !== ''), [...keys, 'Скачать результат (CSV)', ...options]);
  await page.click('#results');
  await page.waitForFunction(() => document.activeElement.classList.contains('xterm-helper-textarea'), { timeout: 2000 });
  await page.keyboard.press('ArrowRight');
  assert.equal(await settled(page), 'ended');
  assert.equal(await focused(page), 'Начать заново');
  // Over, the drill's keys are gone from the round, «Начать заново» has come.
  assert.deepEqual((await tabRound(page)).filter(name => name !== ''), options);
  assert.deepEqual((await tabRound(page)).filter(name => name !== ''), ['Скачать результат (CSV)', 'Начать заново', ...options]);
  fs.rmSync(downloads, { recursive: true, force: true });
  await finish();
});

test('at 390x844 with touch: the text view by itself, the operation in 16 px or more, a whole drill and its review by taps', async () => {
  const { page, finish } = await open({ query: '?review', hold: true, ...phone });
  assert.equal(await settled(page), 'key');
  const shown = selector => page.$eval(selector, element => {
    const r = element.getBoundingClientRect();
    return !element.hidden && r.width > 0 && r.top >= 0 && r.bottom <= innerHeight;
  });
  assert.equal(await page.$eval('body', body => body.classList.contains('text-view')), true, 'no text view on a phone');
  assert.ok(await page.$eval('#terminal', t => t.getBoundingClientRect().width <= 1), 'the grid is still shown');
  assert.match(await page.$eval('#text-lead', e => e.textContent), /Лабораторная работа номер 2/);
  // A tap never leaves the focus where a soft keyboard would come up.
  const noKeyboard = async () => assert.ok(await page.evaluate(() => {
    const element = document.activeElement;
    return !element.matches('textarea, input, [contenteditable]') || element.getAttribute('inputmode') === 'none';
  }), 'the focus is on a text field that raises a keyboard');
  await noKeyboard();
  const tap = async selector => {
    await page.tap(selector);
    await noKeyboard();
  };
  await tap('#text-next');
  let questions = 0;
  let warned = 0;
  const wrong = [];
  let state;
  while ((state = await settled(page)) !== 'ended') {
    if (state === 'pause') {
      if (await page.$eval('#text-verdict', e => !e.hidden && e.classList.contains('urgent'))) {
        const last = wrong.at(-1);
        assert.equal(await page.$eval('#text-verdict', e => e.textContent), `Внимание! Вы ответили неверно — это «${sideName[last.side]}».`);
        assert.ok(await shown('#text-verdict'), 'the warning is out of sight');
        ++warned;
      }
      await release(page);
      continue;
    }
    const lead = await page.$eval('#text-lead', e => e.textContent);
    if (lead.includes('Процент правильных ответов')) break;
    const n = operationOf(await page.$eval('#text-operation', e => e.textContent));
    ++questions;
    const size = await page.$eval('#text-operation', e => parseFloat(getComputedStyle(e).fontSize));
    assert.ok(size >= 16, `the operation in ${size} px`);
    assert.ok(await shown('#text-operation'), 'the operation is out of sight');
    const operation = reference.operations[n - 1];
    const side = questions % 9 === 2 ? otherSide(operation.side) : operation.side;
    if (side !== operation.side) wrong.push(operation);
    const button = `#keys button[data-key="${side === 'debit' ? 'left' : 'right'}"]`;
    await tap(button);
    assert.equal(await settled(page), 'key');
    assert.equal(await page.$eval(button, b => b.getAttribute('aria-pressed')), 'true', 'the marked side is not shown');
    await tap('#keys button[data-key="enter"]');
  }
  assert.equal(questions, operationCount);
  assert.equal(warned, wrong.length);
  const percent = ((operationCount - wrong.length) * 100 / operationCount).toFixed(2);
  assert.equal(await page.$eval('#text-lead', e => e.textContent), `Вопросы исчерпаны. Процент правильных ответов: ${percent}.`);
  assert.match(await page.$eval('#text-counters', e => e.textContent), new RegExp(`правильных ответов: ${operationCount - wrong.length}\\.`));
  // «Далее →» opens the review: the mistakes, each with its text; on its last page it ends the drill.
  await tap('#text-next');
  assert.equal(await settled(page), 'key');
  const review = collapsed(await page.$eval('#text-lead', e => e.textContent));
  assert.ok(review.startsWith(`Разбор ошибок. Неверных ответов: ${wrong.length} из ${operationCount}.`), review);
  for (const operation of wrong) assert.ok(review.includes(collapsed(operation.text)), `the review lacks ${operation.text}`);
  await tap('#text-next');
  assert.equal(await settled(page), 'ended');
  assert.equal((await page.evaluate(() => window.debitCreditTest.ended)).status, 0);
  assert.ok(await shown('#restart'));
  await finish();
});

test('the switches: the text view and high contrast, each kept for the tab, high contrast with the layout unchanged', async () => {
  const { page, context, finish } = await open();
  await settled(page);
  const state = () => page.evaluate(() => ({
    textView: document.body.classList.contains('text-view') && !document.getElementById('text-view').hidden,
    contrast: document.body.classList.contains('high-contrast') && window.debitCreditTest.terminal.options.minimumContrastRatio === 4.5,
    switches: ['text-switch', 'contrast-switch'].map(id => document.getElementById(id).getAttribute('aria-pressed')),
  }));
  const layout = () => page.evaluate(() => [...document.querySelectorAll('#terminal .xterm-screen, button, summary')].map(e => {
    const r = e.getBoundingClientRect();
    return [r.x, r.y, r.width, r.height];
  }));
  assert.deepEqual(await state(), { textView: false, contrast: false, switches: ['false', 'false'] });
  const before = await layout();
  await page.click('#contrast-switch');
  assert.deepEqual(await state(), { textView: false, contrast: true, switches: ['false', 'true'] });
  assert.deepEqual(await layout(), before, 'high contrast moved something');
  await page.click('#text-switch');
  assert.deepEqual(await state(), { textView: true, contrast: true, switches: ['true', 'true'] });
  await page.reload();
  await settled(page);
  assert.deepEqual(await state(), { textView: true, contrast: true, switches: ['true', 'true'] }, 'the tab forgot the switches');
  await page.click('#contrast-switch');
  await page.click('#text-switch');
  assert.deepEqual(await state(), { textView: false, contrast: false, switches: ['false', 'false'] });
  // Another tab starts with the defaults.
  await page.click('#text-switch');
  const other = await context.newPage();
  await other.evaluateOnNewDocument(() => { window.debitCreditTest = { virtualClock: true }; });
  await other.goto(pageUrl);
  await settled(other);
  assert.equal(await other.$eval('body', b => b.classList.contains('text-view')), false);
  await finish();

  // On a phone held upright the switch brings the grid back, and it stays.
  const phoneTab = await open(phone);
  await settled(phoneTab.page);
  await phoneTab.page.tap('#text-switch');
  const grid = () => phoneTab.page.$eval('#terminal .xterm-screen', s => s.getBoundingClientRect().width);
  assert.ok(await grid() > 300, 'the switch left the grid out of sight');
  await phoneTab.page.reload();
  await settled(phoneTab.page);
  assert.ok(await grid() > 300, 'the tab forgot the grid');
  await phoneTab.finish();
});

test('the licences, opened, never cover a button, on a phone either way round and on a desktop', async () => {
  for (const view of [phone, { viewport: { width: 320, height: 568 }, hasTouch: true },
    { viewport: { width: 844, height: 390 }, hasTouch: true }, { viewport: { width: 1024, height: 768 } }]) {
    const { page, finish } = await open(view);
    await settled(page);
    await page.click('#licences summary');
    const { licence, buttons } = await page.evaluate(() => {
      const box = e => {
        const r = e.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, name: e.textContent.trim() };
      };
      const visible = [...document.querySelectorAll('button, summary, a')].filter(e => e.getClientRects().length > 0);
      return { licence: box(document.getElementById('licence-text')), buttons: visible.map(box) };
    });
    const where = JSON.stringify(view.viewport);
    assert.ok(licence.bottom - licence.top > 120, `${where}: the licences have no room`);
    for (const b of buttons) {
      const overlaps = b.left < licence.right && b.right > licence.left && b.top < licence.bottom && b.bottom > licence.top;
      assert.ok(!overlaps, `${where}: the licences cover «${b.name}»`);
      assert.ok(b.bottom <= view.viewport.height && b.right <= view.viewport.width, `${where}: «${b.name}» is out of the window`);
    }
    await finish();
  }
});
