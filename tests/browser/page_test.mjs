// The drill's web page in headless Chromium: opened from file:// (and once
// from a web server), driven by real key events and taps, read back from the
// page terminal's buffer, its frames' times and a screenshot.
//   DEBIT_CREDIT_PAGE=build-web/debit-credit.html DEBIT_CREDIT_PAGE_REFERENCE=build/tests/page_reference \
//   node tests/browser/page_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launchChromium, openPage } from './chromium.mjs';
import { operationOnScreen } from './drill_driver.mjs';

const pageFile = path.resolve(process.env.DEBIT_CREDIT_PAGE || 'build-web/debit-credit.html');
const pageUrl = pathToFileURL(pageFile).href;
// The Linux program's title screen and the operations, from its own code.
const reference = JSON.parse(execFileSync(process.env.DEBIT_CREDIT_PAGE_REFERENCE || 'build/tests/page_reference',
  { encoding: 'utf8' }));
const operationCount = reference.operations.length;

const label = 'О П Е Р А Ц И Я';
const questionHint = 'С помощью клавиш-стрелок';
const warning = 'В Н И М А Н И Е';
const header = 'end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n';

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => { await browser?.close(); });

// The page of a test; its requests and complaints are checked as it closes.
async function open(query = '', options = {}) {
  const opened = await openPage(browser, pageUrl + query, options);
  opened.finish = async ({ allowDownloads = false } = {}) => {
    const network = opened.requests.filter(url => url !== pageUrl + query && !(allowDownloads && url.startsWith('blob:')));
    assert.deepEqual(network, [], 'the page asked for more than itself');
    assert.deepEqual(opened.problems, [], 'the console had errors or warnings');
    await opened.context.close();
  };
  return opened;
}

const virtual = { test: { virtualClock: true } };

// Until the drill waits for a key (or has ended) and the terminal shows every frame sent.
async function settled(page, timeout = 30000) {
  await page.waitForFunction(() => {
    const t = window.debitCreditTest;
    return t.frames && t.unparsed === 0 && (t.waiting === 'key' || t.ended !== null);
  }, { polling: 5, timeout });
}

async function screen(page) {
  return page.evaluate(() => {
    const buffer = window.debitCreditTest.terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < 25; ++y) rows.push(buffer.getLine(y).translateToString());
    return rows;
  });
}

async function press(page, key) {
  await page.keyboard.press(key);
  await settled(page);
}

// The operation a question shows (1-54).
const shownOperation = rows => operationOnScreen(rows, reference);

// Marks `side` and confirms it; returns once the drill waits again.
async function answer(page, side) {
  await press(page, side === 'debit' ? 'ArrowLeft' : 'ArrowRight');
  await press(page, 'Enter');
}

const otherSide = side => (side === 'debit' ? 'credit' : 'debit');

// The title screen's cells as the page's terminal holds them, in the reference's form.
async function titleCells(page) {
  return page.evaluate(() => {
    const buffer = window.debitCreditTest.terminal.buffer.active;
    const color = (isDefault, isRgb, value) => (isDefault ? -1 : isRgb ? value : `palette ${value}`);
    const rows = [];
    for (let y = 0; y < 25; ++y) {
      const line = buffer.getLine(y);
      const row = [];
      for (let x = 0; x < 80; ++x) {
        const cell = line.getCell(x);
        row.push([cell.getChars() || ' ', color(cell.isFgDefault(), cell.isFgRGB(), cell.getFgColor()),
          color(cell.isBgDefault(), cell.isBgRGB(), cell.getBgColor()), cell.isBlink() !== 0]);
      }
      rows.push(row);
    }
    return rows;
  });
}

test('the title screen: the same cells as the Linux program draws, nothing asked of the network', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  const cells = await titleCells(page);
  const differences = [];
  for (let y = 0; y < 25; ++y)
    for (let x = 0; x < 80; ++x)
      if (JSON.stringify(cells[y][x]) !== JSON.stringify(reference.title[y][x]))
        differences.push(`row ${y + 1} column ${x + 1}: ${JSON.stringify(cells[y][x])}, want ${JSON.stringify(reference.title[y][x])}`);
  assert.deepEqual(differences.slice(0, 10), []);
  assert.equal(await page.title(), 'Дебет или кредит — тренажёр');
  // The terminal emulator's licence notice is in the page, under «Лицензии».
  const licences = await page.$eval('#licences', element => element.textContent);
  assert.match(licences, /xterm\.js 5\.5\.0/);
  assert.match(licences, /Copyright \(c\) 2017-2019, The xterm\.js authors/);
  assert.match(licences, /Permission is hereby granted, free of charge/);
  await finish();
});

test('from a web server too, with nothing asked of it but the page', async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(pageFile));
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const served = `http://127.0.0.1:${server.address().port}/debit-credit.html`;
  const { page, context, requests, problems } = await openPage(browser, served, virtual);
  await settled(page);
  assert.ok((await screen(page))[24].includes('Нажмите клавишу "стрелка вправо"'));
  assert.deepEqual(requests, [served]);
  assert.deepEqual(problems, []);
  await context.close();
  server.close();
});

test('the banner is brown 170,85,0 and the title background blue 0,0,170 in a screenshot', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  const box = await page.evaluate(() => {
    const r = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  // A cell in the middle of the banner's brown, and one of the blue around it.
  const find = bg => {
    for (let y = 0; y < 25; ++y)
      for (let x = 1; x < 79; ++x)
        if ([-1, 0, 1].every(d => reference.title[y][x + d][2] === bg) && reference.title[y][x][0] === ' ') return { x, y };
    throw new Error(`no cell with background ${bg.toString(16)}`);
  };
  const shot = await page.screenshot({ encoding: 'base64' });
  const pixelAt = async cell => {
    const px = Math.floor(box.x + (cell.x + 0.5) * box.width / 80);
    const py = Math.floor(box.y + (cell.y + 0.5) * box.height / 25);
    return pixel(shot, px, py);
  };
  assert.deepEqual(await pixelAt(find(0xaa5500)), [170, 85, 0]);
  assert.deepEqual(await pixelAt(find(0x0000aa)), [0, 0, 170]);
  await finish();
});

// One pixel of a PNG, decoded by a blank page of the same browser.
async function pixel(png, x, y) {
  const context = await browser.createBrowserContext();
  const blank = await context.newPage();
  const rgb = await blank.evaluate(async (png, x, y) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context2d = canvas.getContext('2d');
    context2d.drawImage(image, 0, 0);
    return Array.from(context2d.getImageData(x, y, 1, 1).data.slice(0, 3));
  }, png, x, y);
  await context.close();
  return rgb;
}

test('80x25 cells scaled into the window on a black surround, at a phone\'s, a tablet\'s and a desktop\'s size', async () => {
  for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }, { width: 1024, height: 768 },
    { width: 1920, height: 1080 }]) {
    const { page, finish } = await open('', { ...virtual, viewport });
    await settled(page);
    // A phone held upright gets the text view by itself; its switch brings the grid back.
    if (await page.$eval('body', body => body.classList.contains('text-view'))) await page.click('#text-switch');
    const fit = await page.evaluate(() => {
      const screen = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      const keys = document.getElementById('keys').getBoundingClientRect();
      return {
        screen: { left: screen.left, top: screen.top, right: screen.right, bottom: screen.bottom },
        keysBottom: keys.bottom,
        scrolls: document.documentElement.scrollWidth > innerWidth || document.documentElement.scrollHeight > innerHeight,
        surround: getComputedStyle(document.body).backgroundColor,
        rows: window.debitCreditTest.terminal.rows,
        columns: window.debitCreditTest.terminal.cols,
      };
    });
    const where = JSON.stringify(viewport);
    assert.deepEqual([fit.columns, fit.rows], [80, 25], where);
    assert.ok(fit.screen.left >= 0 && fit.screen.top >= 0 && fit.screen.right <= viewport.width, `${where}: ${JSON.stringify(fit.screen)}`);
    assert.ok(fit.keysBottom <= viewport.height, `${where}: the keys are below the window`);
    // Large: the screen takes most of the window's width or of its height.
    const share = Math.max((fit.screen.right - fit.screen.left) / viewport.width, (fit.screen.bottom - fit.screen.top) / viewport.height);
    assert.ok(share > 0.6, `${where}: the screen takes only ${share.toFixed(2)} of the window`);
    assert.equal(fit.scrolls, false, `${where}: scroll bars`);
    assert.equal(fit.surround, 'rgb(0, 0, 0)');
    await finish();
  }
});

test('a paste answers nothing', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  await press(page, 'ArrowRight');
  shownOperation(await screen(page));
  await page.evaluate(() => window.debitCreditTest.terminal.paste('\x1b[C\r\r'));
  await settled(page);
  const rows = await screen(page);
  assert.ok(!rows[7].includes('Заданных вопросов'), `the paste answered: ${rows[7]}`);
  shownOperation(rows);
  await press(page, 'ArrowRight');
  await press(page, 'Enter');
  assert.ok((await screen(page))[7].includes('Заданных вопросов = 1'), 'keys after the paste are not taken');
  await finish();
});

test('on the page clock: the box for 8 s, the label for 2 s (keys in them dropped), a wrong answer\'s warning for 5 s, Esc at once', async () => {
  const { page, finish } = await open('', { test: {} });  // the real clock
  await settled(page);
  await page.keyboard.press('ArrowRight');
  // Keys during the box and during the label are dropped.
  const shown = text => page.waitForFunction(text => window.debitCreditTest.frames.some(f => f.screen?.includes(text)),
    { polling: 5, timeout: 20000 }, text);
  await shown('ОПРЕДЕЛИТЕ');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Enter');
  await shown(label);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await settled(page, 20000);
  const n = shownOperation(await screen(page));
  const selector = await page.evaluate(() => [13, 51].map(x => window.debitCreditTest.terminal.buffer.active.getLine(17).getCell(x).getBgColor()));
  assert.deepEqual(selector, [0x0000aa, 0x0000aa], 'a key typed during a pause marked a side');
  await press(page, reference.operations[n - 1].side === 'debit' ? 'ArrowRight' : 'ArrowLeft');
  await page.keyboard.press('Enter');
  await page.waitForFunction(hint => {
    const t = window.debitCreditTest;
    return t.waiting === 'key' && t.unparsed === 0 && t.frames.at(-1).screen.includes(hint) && t.presses.length === 7;
  }, { polling: 5, timeout: 20000 }, questionHint);
  // Checked straight after the next question appears: nothing may wait for Esc's timeout.
  await page.keyboard.press('Escape');
  await settled(page);
  const { frames, presses, ended } = await page.evaluate(() => {
    const t = window.debitCreditTest;
    return { frames: t.frames, presses: t.presses, ended: t.ended };
  });
  const firstFrom = (at, text = '') => frames.find(f => f.at >= at && f.screen.includes(text));
  // The title's right arrow, four keys dropped, the wrong side, Enter, Esc.
  const [right, , , , , , enter, esc] = presses.map(p => p.at);
  const box = firstFrom(right);
  const firstLabel = firstFrom(box.at, label);
  const firstQuestion = firstFrom(firstLabel.at, questionHint);
  const warned = firstFrom(enter, warning);
  const secondLabel = firstFrom(warned.at, label);
  const near = (measured, want, what) =>
    assert.ok(Math.abs(measured - want) <= 50, `${what}: ${measured.toFixed(1)} ms, want ${want} ± 50`);
  near(box.at - right, 0, 'the box after the right arrow');
  near(firstLabel.at - box.at, 8000, 'the box');
  near(firstQuestion.at - firstLabel.at, 2000, 'the label');
  near(warned.at - enter, 0, 'the warning after Enter');
  near(secondLabel.at - warned.at, 5000, 'the warning');
  assert.ok(ended.at - esc < 50, `Esc ended the drill ${ended.at - esc} ms after the key`);
  assert.equal(ended.status, 0);
  await finish();
});

test('Esc at once, an arrow never taken for it, on the virtual clock that any wait would move', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  await press(page, 'ArrowRight');
  shownOperation(await screen(page));
  await press(page, 'ArrowLeft');
  await press(page, 'ArrowRight');
  assert.equal(await page.evaluate(() => window.debitCreditTest.ended), null, 'an arrow ended the drill');
  await press(page, 'Escape');
  const { ended, presses } = await page.evaluate(() => ({ ended: window.debitCreditTest.ended, presses: window.debitCreditTest.presses }));
  assert.equal(ended.status, 0);
  assert.equal(ended.at, presses.at(-1).at, 'the drill waited after Esc');
  assert.deepEqual([...new Set((await screen(page)).join(''))], [' '], 'Esc leaves a cleared screen');
  assert.equal(await page.$eval('#restart', b => b.hidden), false);
  assert.equal(await page.$eval('#results', a => a.hidden), true, 'a drill left early offers no results');
  await finish();
});

test('Ctrl-C breaks the drill off: "^C" on the screen, the drill stops', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  await press(page, 'ArrowRight');
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await settled(page);
  const ended = await page.evaluate(() => window.debitCreditTest.ended);
  assert.equal(ended.status, 255);
  assert.ok((await screen(page)).some(row => row.includes('^C')), 'no ^C on the screen');
  // The drill no longer reads keys.
  const frames = await page.evaluate(() => window.debitCreditTest.frames.length);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => window.debitCreditTest.frames.length), frames);
  await finish();
});

test('a whole drill of 54 questions by key events: the percentage, the CSV download, ?review', async () => {
  const { page, finish } = await open('?review', virtual);
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'debit-credit-download-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await settled(page);
  await press(page, 'ArrowRight');
  const wrong = [];
  const asked = new Set();
  for (let question = 1; question <= operationCount; ++question) {
    const n = shownOperation(await screen(page));
    asked.add(n);
    const side = reference.operations[n - 1].side;
    if (question % 5 === 1) {
      wrong.push(n);
      await answer(page, otherSide(side));
    } else {
      await answer(page, side);
    }
  }
  assert.equal(asked.size, operationCount, 'an operation came twice');
  const right = operationCount - wrong.length;
  const percent = (right * 100 / operationCount).toFixed(2);
  const final = await screen(page);
  assert.ok(final[17].includes(`Процент правильных ответов = ${percent.padStart(6)}`), final.join('\n'));
  assert.ok(final[7].includes(`Правильных ответов = ${right}`), final[7]);

  // The results line as --results writes it, login and computer left empty.
  const results = await page.evaluate(() => window.debitCreditTest.results);
  assert.ok(results.startsWith(header), results);
  const fields = results.slice(header.length).replace(/\r\n$/, '').split(',');
  assert.match(fields[0], /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
  assert.deepEqual(fields.slice(1, 7), ['', '', 'finished', String(operationCount), String(right), percent]);
  assert.match(fields[7], /^\d+$/);
  assert.equal(fields[8], wrong.join(' '));
  assert.equal(fields.length, 9);
  assert.ok(results.endsWith('\r\n') && results.split('\r\n').length === 3);
  assert.equal(await page.$eval('#results', a => a.hidden), false, 'the final screen offers no download');
  await page.click('#results');
  const file = path.join(downloads, 'debit-credit.csv');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise(r => setTimeout(r, 50));
  assert.equal(fs.readFileSync(file, 'utf8'), results);
  fs.rmSync(downloads, { recursive: true, force: true });

  // ?review: the right arrow opens the review of the mistakes.
  await page.focus('.xterm-helper-textarea');
  await press(page, 'ArrowRight');
  const review = (await screen(page)).join('\n');
  assert.ok(review.includes('РАЗБОР ОШИБОК'), review);
  assert.ok(review.includes(`Неверных ответов: ${wrong.length} из ${operationCount}`), review);
  assert.ok(review.includes(`Вопрос  1, операция ${String(wrong[0]).padStart(2)}. Верно:`), review);
  await finish({ allowDownloads: true });
});

test('without ?review the final screen\'s right arrow ends the drill', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  await press(page, 'ArrowRight');
  for (let question = 1; question <= operationCount; ++question) {
    const n = shownOperation(await screen(page));
    await answer(page, reference.operations[n - 1].side);
  }
  assert.ok((await screen(page))[17].includes('Процент правильных ответов = 100.00'));
  await press(page, 'ArrowRight');
  assert.equal((await page.evaluate(() => window.debitCreditTest.ended)).status, 0);
  assert.equal(await page.$eval('#results', a => a.hidden), false, 'the finished drill\'s results are still offered');
  await finish();
});

test('the touch buttons answer a question; a click leaves the keyboard with the terminal', async () => {
  const { page, finish } = await open('', { ...virtual, hasTouch: true });
  await settled(page);
  const tap = async text => {
    const [button] = await page.$$(`xpath/.//div[@id="keys"]/button[text()="${text}"]`);
    await button.tap();
    await settled(page);
  };
  await tap('Кредит →');  // the title's right arrow
  const n = shownOperation(await screen(page));
  await tap('← Дебет');
  const debitBox = await page.evaluate(() => {
    const cell = window.debitCreditTest.terminal.buffer.active.getLine(17).getCell(13);
    return cell.getBgColor();
  });
  assert.equal(debitBox, 0xaa0000, 'the debit box is not marked red');
  await tap('Ввод');
  const rows = await screen(page);
  assert.ok(rows[7].includes('Заданных вопросов = 1'), rows[7]);
  assert.ok(rows[7].includes(`Правильных ответов = ${reference.operations[n - 1].side === 'debit' ? 1 : 0}`), rows[7]);
  // A mouse click on a button on a desktop: the focus stays in the terminal.
  await page.focus('.xterm-helper-textarea');
  await page.click('#keys button[data-key="right"]');
  await settled(page);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'xterm-helper-textarea');
  await tap('Выход');
  assert.equal((await page.evaluate(() => window.debitCreditTest.ended)).status, 0);
  await finish();
});

test('"Начать заново" starts a new drill in a new order, without reloading the page', async () => {
  const { page, finish } = await open('', virtual);
  const firstThree = async () => {
    await settled(page);
    await press(page, 'ArrowRight');
    const order = [];
    for (let question = 1; question <= 3; ++question) {
      const n = shownOperation(await screen(page));
      order.push(n);
      await answer(page, reference.operations[n - 1].side);
    }
    await press(page, 'Escape');
    return order;
  };
  const first = await firstThree();
  await page.evaluate(() => { window.sameDocument = true; });
  await page.click('#restart');
  const second = await firstThree();
  assert.notDeepEqual(second, first);
  assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was reloaded');
  await finish();
});

// ---- How a drill ends on the page: what is offered, where the farewell leaves the cursor.

// Answers the first question rightly; the drill then waits at the second.
async function answerFirstQuestion(page) {
  await settled(page);
  await press(page, 'ArrowRight');
  await answer(page, reference.operations[shownOperation(await screen(page)) - 1].side);
}

const hidden = async (page, selector) => page.$eval(selector, element => element.hidden);

test('a drill quit or broken off after an answer offers no download; its keys go dead, "Начать заново" comes', async () => {
  for (const [how, status] of [['Escape', 0], ['Control+c', 255]]) {
    const { page, finish } = await open('', virtual);
    await answerFirstQuestion(page);
    if (how === 'Escape') {
      await press(page, 'Escape');
    } else {
      await page.keyboard.down('Control');
      await page.keyboard.press('c');
      await page.keyboard.up('Control');
      await settled(page);
    }
    const ended = await page.evaluate(() => window.debitCreditTest.ended);
    assert.equal(ended.status, status, how);
    assert.equal(await hidden(page, '#results'), true, `${how}: a drill left early offers its line`);
    assert.equal(await page.evaluate(() => window.debitCreditTest.results), null, how);
    assert.deepEqual(await page.$$eval('#keys button', buttons => buttons.map(b => b.disabled)), [true, true, true, true], how);
    assert.equal(await hidden(page, '#restart'), false, how);
    await finish();
  }
});

test('the farewell ends its line with CR LF: after "^C" the cursor stands at the start of the next row', async () => {
  const { page, finish } = await open('', virtual);
  await answerFirstQuestion(page);
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await settled(page);
  const rows = await screen(page);
  const caret = rows.findIndex(row => row.includes('^C'));
  assert.ok(caret >= 0, `no ^C on the screen:\n${rows.join('\n')}`);
  const cursor = await page.evaluate(() => {
    const buffer = window.debitCreditTest.terminal.buffer.active;
    return [buffer.cursorX, buffer.cursorY];
  });
  assert.deepEqual(cursor, [0, caret + 1]);
  await finish();
});

test('"Начать заново" after a finished drill takes its download away until the new one is finished', async () => {
  const { page, finish } = await open('', virtual);
  await settled(page);
  await press(page, 'ArrowRight');
  for (let question = 1; question <= operationCount; ++question)
    await answer(page, reference.operations[shownOperation(await screen(page)) - 1].side);
  assert.equal(await hidden(page, '#results'), false, 'the finished drill offers no download');
  await press(page, 'Escape');
  await page.click('#restart');
  await settled(page);
  assert.equal(await hidden(page, '#results'), true, 'the new drill offers the last one\'s line');
  await finish();
});
