// The SCORM packages: their ZIPs and manifests, and the page inside a course
// platform, scorm-again's run-time in a parent page (platform.html) that
// loads the package's SCO in an iframe from a local web server; the server
// takes the platform's commits as a course platform's would.
//   DEBIT_CREDIT_PAGE=build-web/debit-credit.html DEBIT_CREDIT_PAGE_REFERENCE=build/tests/page_reference \
//   node tests/browser/scorm_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchChromium, openPage } from './chromium.mjs';
import { drillDriver } from './drill_driver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageFile = path.resolve(process.env.DEBIT_CREDIT_PAGE || 'build-web/debit-credit.html');
const buildDir = path.dirname(pageFile);
const reference = JSON.parse(execFileSync(process.env.DEBIT_CREDIT_PAGE_REFERENCE || 'build/tests/page_reference',
  { encoding: 'utf8' }));
const operationCount = reference.operations.length;
const manifestSources = path.resolve(here, '../../hosts/browser/scorm');
const cmake = process.env.CMAKE || 'cmake';
const versions = ['12', '2004'];
const learner = 'st-1042';
const header = 'end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'debit-credit-scorm-'));
// The server's folders: each package unpacked, and each with a manifest of pass mark 80.
const folders = {};
for (const version of versions) {
  const dir = path.join(scratch, `scorm${version}`);
  fs.mkdirSync(dir);
  execFileSync(cmake, ['-E', 'tar', 'xf', path.join(buildDir, `debit-credit-scorm${version}.zip`)], { cwd: dir });
  folders[`scorm${version}`] = dir;
  const mastery = path.join(scratch, `scorm${version}-mastery`);
  fs.mkdirSync(mastery);
  fs.copyFileSync(path.join(dir, 'debit-credit.html'), path.join(mastery, 'debit-credit.html'));
  writeManifest(version, '80', path.join(mastery, 'imsmanifest.xml'));
  folders[`scorm${version}-mastery`] = mastery;
}

function writeManifest(version, mastery, output) {
  execFileSync(cmake, [`-DTEMPLATE=${path.join(manifestSources, `imsmanifest${version}.xml.in`)}`, `-DOUTPUT=${output}`,
    '-DVERSION=1.0.0', `-DMASTERY=${mastery}`, '-P', path.join(manifestSources, 'write_manifest.cmake')],
  { stdio: 'pipe' });
}

// Each run's commits as the platform sent them (flattened: element, value), oldest first.
const commits = new Map();
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const send = (type, body) => {
    response.writeHead(200, { 'Content-Type': type });
    response.end(body);
  };
  let match;
  if (request.method === 'POST' && (match = url.pathname.match(/^\/commit\/(\w+)$/))) {
    let body = '';
    request.on('data', chunk => { body += chunk; });
    request.on('end', () => {
      if (!commits.has(match[1])) commits.set(match[1], []);
      commits.get(match[1]).push(JSON.parse(body));
      send('application/json', '{"result": true, "errorCode": 0}');
    });
  } else if (url.pathname === '/platform.html') {
    send('text/html; charset=utf-8', fs.readFileSync(path.join(here, 'platform.html')));
  } else if ((match = url.pathname.match(/^\/scorm-again\/(scorm12|scorm2004)\.js$/))) {
    send('text/javascript', fs.readFileSync(path.join(here, 'node_modules/scorm-again/dist', `${match[1]}.js`)));
  } else if ((match = url.pathname.match(/^\/package\/([\w-]+)\/([\w.-]+)$/)) && folders[match[1]] &&
             fs.existsSync(path.join(folders[match[1]], match[2]))) {
    const type = match[2].endsWith('.xml') ? 'application/xml' : 'text/html; charset=utf-8';
    send(type, fs.readFileSync(path.join(folders[match[1]], match[2])));
  } else {
    response.writeHead(404);
    response.end();
  }
});

let browser;
let origin;
before(async () => {
  browser = await launchChromium();
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
});
after(async () => {
  await browser?.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

let runs = 0;
// The platform's page with the package's SCO in it, on the virtual clock.
async function launch(version, { folder = `scorm${version}`, fail = '', display = '', earlier = false } = {}) {
  const run = `run${++runs}`;
  const url = `${origin}/platform.html?version=${version}&package=${folder}&learner=${learner}&fail=${fail}` +
    `&display=${display}&earlier=${earlier ? 1 : ''}&run=${run}`;
  const opened = await openPage(browser, url, { test: { virtualClock: true } });
  let tab = opened.page;
  let frame;
  if (display === 'window') {
    tab = await (await opened.context.waitForTarget(t => t.url().endsWith('/debit-credit.html'))).page();
    frame = tab.mainFrame();
  } else {
    frame = await opened.page.waitForFrame(f => f.url().endsWith('/debit-credit.html'));
  }
  const driver = drillDriver(tab, frame, reference);
  await driver.settled();
  await frame.focus('.xterm-helper-textarea');
  await driver.press('ArrowRight');  // past the title and the instruction
  const calls = () => opened.page.evaluate(() => window.platform.calls);
  // As a platform does when the learner moves on: the SCO's page is hidden for good.
  // A key or a chord (Control+KeyC), then until the drill waits again or has ended.
  const keyboard = async keys => {
    const held = keys.split('+');
    for (const key of held.slice(0, -1)) await tab.keyboard.down(key);
    await tab.keyboard.press(held.at(-1));
    for (const key of held.slice(0, -1).reverse()) await tab.keyboard.up(key);
    await driver.settled();
  };
  const removeSco = () => opened.page.evaluate(() => document.getElementById('sco').remove());
  const finish = async () => {
    // The SCO asks for nothing: the platform's page loads it, the run-time and the manifest.
    const sco = `${origin}/package/${folder}/`;
    const own = opened.requests.filter(u => !u.startsWith(`${origin}/platform.html`) &&
      !u.startsWith(`${origin}/scorm-again/`) && u !== `${sco}imsmanifest.xml` && u !== `${sco}debit-credit.html` &&
      u !== `${origin}/commit/${run}`);
    assert.deepEqual(own, [], 'requests beyond the platform\'s');
    assert.deepEqual(opened.problems, [], 'the console had errors or warnings');
    await opened.context.close();
  };
  return { ...opened, ...driver, frame, run, calls, keyboard, removeSco, finish };
}

// The values the SCO set, element by element, the last one winning; and the SetValue calls' places.
const setValues = calls => Object.fromEntries(calls.filter(c => /SetValue$/.test(c.name)).map(c => c.args));

const names = {
  12: { set: 'LMSSetValue', commit: 'LMSCommit', finish: 'LMSFinish', response: 'student_response', wrong: 'wrong',
    status: 'cmi.core.lesson_status', score: 'cmi.core.score', session: 'cmi.core.session_time',
    latency: /^\d{4}:\d\d:\d\d\.\d\d$/, time: ['time', /^\d\d:\d\d:\d\d$/] },
  2004: { set: 'SetValue', commit: 'Commit', finish: 'Terminate', response: 'learner_response', wrong: 'incorrect',
    status: 'cmi.completion_status', score: 'cmi.score', session: 'cmi.session_time',
    latency: /^PT(\d+H)?(\d+M)?\d+(\.\d\d?)?S$/, time: ['timestamp', /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/] },
};

// Every interaction the calls set, in order, checked against the answers given.
function checkInteractions(version, calls, answers) {
  const n = names[version];
  const values = setValues(calls);
  answers.forEach((a, i) => {
    const at = `cmi.interactions.${i}`;
    const where = `interaction ${i}`;
    assert.equal(values[`${at}.id`], `operation-${a.operation}`, where);
    assert.equal(values[`${at}.type`], 'choice', where);
    assert.equal(values[`${at}.${n.response}`], a.chosen, where);
    assert.equal(values[`${at}.correct_responses.0.pattern`], a.correct, where);
    assert.equal(values[`${at}.result`], a.chosen === a.correct ? 'correct' : n.wrong, where);
    assert.match(values[`${at}.latency`], n.latency, where);
    assert.match(values[`${at}.${n.time[0]}`], n.time[1], where);
  });
  assert.equal(values[`cmi.interactions.${answers.length}.id`], undefined, 'an interaction too many');
  // A Commit after each interaction's values, before the next one's.
  const interactionOf = c => (c.name === n.set && /^cmi\.interactions\.(\d+)\./.exec(c.args[0])?.[1]);
  let current = null;
  let committed = true;
  for (const c of calls) {
    const i = interactionOf(c);
    if (i && i !== current) {
      assert.ok(committed, `interaction ${i} began before interaction ${current} was committed`);
      current = i;
      committed = false;
    }
    if (c.name === n.commit) committed = true;
  }
  assert.ok(committed, 'the last interaction was not committed');
}

// Every call the platform took returned true (scorm-again refuses a malformed value).
function checkAccepted(version, calls) {
  const n = names[version];
  const refused = calls.filter(c => [n.set, n.commit, n.finish, 'Initialize', 'LMSInitialize'].includes(c.name) &&
    c.result !== 'true');
  assert.deepEqual(refused, [], 'the platform refused calls');
}

// The last commit the platform sent of a run, as element: value.
const lastCommit = run => (commits.get(run) || []).at(-1) || {};

for (const version of versions) {
  describe(`SCORM ${version}`, () => {
    const n = names[version];

    for (const [key, status] of [['Escape', 0], ['Control+KeyC', 255]]) {
      test(`a few answers then ${key}: one interaction and a commit each, incomplete, finished once`, async () => {
        const tab = await launch(version);
        const answers = [await tab.answer(true), await tab.answer(false), await tab.answer(true)];
        await tab.keyboard(key);
        assert.equal((await tab.frame.evaluate(() => window.debitCreditTest.ended)).status, status);
        // A new drill would not be recorded: the page no longer offers one.
        assert.equal(await tab.frame.$eval('#restart', b => b.hidden), true);
        await tab.removeSco();  // its pagehide finishes nothing twice
        const calls = await tab.calls();
        checkAccepted(version, calls);
        checkInteractions(version, calls, answers);
        assert.equal(calls.filter(c => c.name === n.finish).length, 1, 'finished more or less than once');
        assert.equal(calls.at(-1).name, n.finish, 'a call after the finish');
        const values = setValues(calls);
        assert.equal(values[n.status], 'incomplete');
        assert.equal(values[`${n.score}.raw`], undefined, 'a score for a drill left early');
        assert.match(values[n.session], n.latency);
        // What reached the platform's server.
        const committed = lastCommit(tab.run);
        assert.equal(committed[`cmi.interactions.2.id`], `operation-${answers[2].operation}`);
        assert.equal(committed[n.status], 'incomplete');
        await tab.finish();
      });
    }

    test('a whole drill: 54 interactions, the score, completed, the learner as the CSV line\'s login', async () => {
      const tab = await launch(version);
      const answers = [];
      for (let q = 1; q <= operationCount; ++q) answers.push(await tab.answer(q % 5 !== 1));
      const right = answers.filter(a => a.chosen === a.correct).length;
      const percent = (right * 100 / operationCount).toFixed(2);
      assert.ok((await tab.screen())[17].includes(`Процент правильных ответов = ${percent.padStart(6)}`));
      await tab.press('ArrowRight');  // the final screen's way out
      const calls = await tab.calls();
      checkAccepted(version, calls);
      checkInteractions(version, calls, answers);
      const values = setValues(calls);
      assert.equal(values[n.status], 'completed');
      assert.equal(Number(values[`${n.score}.raw`]), Number(percent));
      assert.equal(values[`${n.score}.min`], '0');
      assert.equal(values[`${n.score}.max`], '100');
      if (version === '2004') {
        assert.equal(Number(values['cmi.score.scaled']), Number(percent) / 100);
        assert.equal(values['cmi.success_status'], undefined, 'passed or failed without a pass mark');
      }
      assert.equal(calls.filter(c => c.name === n.finish).length, 1);
      const committed = lastCommit(tab.run);
      assert.equal(committed[`cmi.interactions.${operationCount - 1}.id`], `operation-${answers.at(-1).operation}`);
      assert.equal(committed[n.status], 'completed');
      const results = await tab.frame.evaluate(() => window.debitCreditTest.results);
      assert.ok(results.startsWith(header), results);
      assert.deepEqual(results.slice(header.length).split(',').slice(1, 4), [learner, '', 'finished']);
      await tab.finish();
    });

    test('the tab closed mid-drill: everything answered was committed', async () => {
      const tab = await launch(version);
      const answers = [];
      for (let q = 1; q <= 4; ++q) answers.push(await tab.answer(q !== 2));
      await tab.shownOperation();  // the fifth question, unanswered
      await tab.page.close();
      const committed = lastCommit(tab.run);
      answers.forEach((a, i) => {
        assert.equal(committed[`cmi.interactions.${i}.id`], `operation-${a.operation}`);
        assert.equal(committed[`cmi.interactions.${i}.result`], a.chosen === a.correct ? 'correct' : n.wrong);
      });
      assert.equal(committed['cmi.interactions.4.id'], undefined);
      await tab.context.close();
    });

    test('opened in a window of its own: the platform found through the opener', async () => {
      const tab = await launch(version, { display: 'window' });
      const answers = [await tab.answer(true), await tab.answer(false)];
      await tab.press('Escape');
      const calls = await tab.calls();
      checkAccepted(version, calls);
      checkInteractions(version, calls, answers);
      assert.equal(calls.filter(c => c.name === n.finish).length, 1);
      await tab.finish();
    });

    if (version === '12') {
      test('opened again in an attempt a finished drill began: its status kept, the answers after the earlier ones', async () => {
        const tab = await launch(version, { earlier: true });
        const answers = [await tab.answer(true)];
        await tab.press('Escape');
        const calls = await tab.calls();
        checkAccepted(version, calls);
        const values = setValues(calls);
        assert.equal(values['cmi.interactions.0.id'], undefined, 'an earlier answer overwritten');
        assert.equal(values['cmi.interactions.2.id'], `operation-${answers[0].operation}`);
        assert.equal(values['cmi.core.lesson_status'], undefined, 'the finished attempt taken back to incomplete');
        assert.equal(lastCommit(tab.run)['cmi.core.lesson_status'], 'completed');
        await tab.finish();
      });
    }

    test('the platform takes the SCO\'s frame away mid-drill: finished once, incomplete, its answers kept', async () => {
      const tab = await launch(version);
      const answers = [await tab.answer(false), await tab.answer(true)];
      await tab.removeSco();
      const calls = await tab.calls();
      checkAccepted(version, calls);
      checkInteractions(version, calls, answers);
      assert.equal(calls.filter(c => c.name === n.finish).length, 1, 'finished more or less than once');
      assert.equal(calls.at(-1).name, n.finish);
      assert.equal(setValues(calls)[n.status], 'incomplete');
      await tab.finish();
    });

    // Pass marks of 80: 43 right of 54 is 79.63 %, 44 is 81.48 %.
    for (const [right, status] of [[43, 'failed'], [44, 'passed']]) {
      test(`built with a pass mark of 80: ${right} right answers have ${status}`, async () => {
        const tab = await launch(version, { folder: `scorm${version}-mastery` });
        for (let q = 1; q <= operationCount; ++q) await tab.answer(q <= right);
        const calls = await tab.calls();
        checkAccepted(version, calls);
        const values = setValues(calls);
        if (version === '2004') {
          assert.equal(values['cmi.completion_status'], 'completed');
          assert.equal(values['cmi.success_status'], status);
        } else {
          assert.equal(values['cmi.core.lesson_status'], status);
        }
        await tab.press('Escape');
        await tab.finish();
      });
    }

    for (const [fail, what] of [['initialize', 'that refuses Initialize'], ['refuse', 'that refuses every later call'],
      ['throw', 'whose every later call throws']]) {
      test(`a platform ${what}: the drill goes on to its end, the CSV download stays`, async () => {
        const tab = await launch(version, { fail });
        for (let q = 1; q <= operationCount; ++q) await tab.answer(true);
        assert.ok((await tab.screen())[17].includes('Процент правильных ответов = 100.00'));
        await tab.press('ArrowRight');
        assert.equal((await tab.frame.evaluate(() => window.debitCreditTest.ended)).status, 0);
        assert.equal(await tab.frame.$eval('#results', a => a.hidden), false, 'no download offered');
        const results = await tab.frame.evaluate(() => window.debitCreditTest.results);
        assert.equal(results.slice(header.length).split(',')[3], 'finished');
        const calls = await tab.calls();
        // Without Initialize the page asks nothing more of the platform.
        if (fail === 'initialize') assert.equal(calls.length, 1);
        else assert.ok(calls.some(c => c.name === n.commit), 'the page gave up calling');
        await tab.finish();
      });
    }
  });
}

describe('the packages', () => {
  test('each ZIP holds the manifest at its root and the very page built (so the page tests cover it)', () => {
    const page = fs.readFileSync(pageFile);
    for (const version of versions) {
      const dir = folders[`scorm${version}`];
      assert.deepEqual(fs.readdirSync(dir).sort(), ['debit-credit.html', 'imsmanifest.xml']);
      assert.ok(page.equals(fs.readFileSync(path.join(dir, 'debit-credit.html'))), `scorm${version}: another page`);
    }
  });

  test('a pass mark is a whole percentage 0-100', () => {
    const output = path.join(scratch, 'rejected.xml');
    for (const mastery of ['101', '-1', '80.5', 'x', '080'])
      assert.throws(() => writeManifest('12', mastery, output), undefined, `the pass mark "${mastery}" was taken`);
    for (const [mastery, scaled] of [['0', '0.00'], ['5', '0.05'], ['100', '1.00']]) {
      writeManifest('2004', mastery, output);
      assert.match(fs.readFileSync(output, 'utf8'), new RegExp(`<imsss:minNormalizedMeasure>${scaled.replace('.', '\\.')}<`));
    }
  });

  // What the content packaging requires of a SCORM manifest, read back by a real XML parser.
  const required = {
    12: { namespace: 'http://www.imsproject.org/xsd/imscp_rootv1p1p2', adlcp: 'http://www.adlnet.org/xsd/adlcp_rootv1p2',
      scormType: 'scormtype', schemaversion: '1.2', mastery: ['masteryscore', '80'] },
    2004: { namespace: 'http://www.imsglobal.org/xsd/imscp_v1p1', adlcp: 'http://www.adlnet.org/xsd/adlcp_v1p3',
      scormType: 'scormType', schemaversion: '2004 4th Edition', mastery: ['minNormalizedMeasure', '0.80'] },
  };
  for (const version of versions) {
    test(`SCORM ${version}: the manifest is well-formed and has every element a package requires`, async () => {
      for (const folder of [`scorm${version}`, `scorm${version}-mastery`]) {
        const file = path.join(folders[folder], 'imsmanifest.xml');
        execFileSync('xmllint', ['--noout', file]);
        const context = await browser.createBrowserContext();
        const blank = await context.newPage();
        const found = await blank.evaluate((text, want) => {
          const doc = new DOMParser().parseFromString(text, 'application/xml');
          const cp = (parent, name) => [...parent.getElementsByTagNameNS(want.namespace, name)];
          const root = doc.documentElement;
          const organizations = cp(doc, 'organizations')[0];
          const organization = cp(doc, 'organization').find(o => o.getAttribute('identifier') === organizations?.getAttribute('default'));
          const item = organization && cp(organization, 'item')[0];
          const resource = item && cp(doc, 'resource').find(r => r.getAttribute('identifier') === item.getAttribute('identifierref'));
          const identifiers = [...doc.querySelectorAll('[identifier]')].map(e => e.getAttribute('identifier'));
          const child = (parent, name) => [...(parent?.children || [])].find(e => e.namespaceURI === want.namespace && e.localName === name);
          return {
            parsed: !doc.querySelector('parsererror'),
            root: [root.namespaceURI, root.localName, Boolean(root.getAttribute('identifier'))],
            schema: child(child(root, 'metadata'), 'schema')?.textContent,
            schemaversion: child(child(root, 'metadata'), 'schemaversion')?.textContent,
            organizationTitle: Boolean(child(organization, 'title')?.textContent),
            itemTitle: Boolean(child(item, 'title')?.textContent),
            resource: resource && [resource.getAttribute('type'), resource.getAttributeNS(want.adlcp, want.scormType),
              resource.getAttribute('href'), cp(resource, 'file').map(f => f.getAttribute('href'))],
            resourcesParent: resource?.parentElement?.localName,
            uniqueIdentifiers: new Set(identifiers).size === identifiers.length,
            mastery: [...doc.getElementsByTagNameNS('*', want.mastery[0])].map(e => e.textContent),
          };
        }, fs.readFileSync(file, 'utf8'), required[version]);
        await context.close();
        assert.deepEqual(found, {
          parsed: true,
          root: [required[version].namespace, 'manifest', true],
          schema: 'ADL SCORM',
          schemaversion: required[version].schemaversion,
          organizationTitle: true,
          itemTitle: true,
          resource: ['webcontent', 'sco', 'debit-credit.html', ['debit-credit.html']],
          resourcesParent: 'resources',
          uniqueIdentifiers: true,
          mastery: folder.endsWith('-mastery') ? [required[version].mastery[1]] : [],
        }, folder);
      }
    });
  }
});
