// The page's side of the drill: the terminal it draws on, the keys it reads,
// the clock it waits on, and what the page offers when a drill is over. The
// drill itself is the WebAssembly program (createDrill); it calls Module.page.
'use strict';
(function () {
  // Set by the browser tests before the page loads: a clock that jumps to
  // each pause's end, and a log of frames. A student's page never has it.
  const test = window.debitCreditTest || null;
  const virtualClock = Boolean(test && test.virtualClock);
  let virtualNow = 0;
  const now = virtualClock ? () => virtualNow : () => performance.now();

  // Monospace fonts with Cyrillic that the common systems bring along.
  const font = '"DejaVu Sans Mono", "Cascadia Mono", Consolas, Menlo, "Liberation Mono", "Noto Sans Mono", ' +
    '"Droid Sans Mono", "Courier New", monospace';
  const keyBytes = { left: '\x1b[D', right: '\x1b[C', enter: '\r', esc: '\x1b' };

  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    fontFamily: font,
    fontSize: 16,
    lineHeight: 1,
    cursorBlink: false,
    cursorStyle: 'underline',
    drawBoldTextInBrightColors: false,
    minimumContrastRatio: 1,
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });
  const terminalElement = document.getElementById('terminal');
  terminal.open(terminalElement);

  const keys = document.getElementById('keys');
  const keyButtons = keys.querySelectorAll('button');
  const after = document.getElementById('after');
  const restart = document.getElementById('restart');
  const resultsLink = document.getElementById('results');

  // The 80x25 cells as large as the window holds beside the buttons.
  function fit() {
    const screen = terminalElement.querySelector('.xterm-screen');
    const spare = keys.offsetHeight + after.offsetHeight + 32;
    const width = window.innerWidth - 8;
    const height = window.innerHeight - spare;
    const size = terminal.options.fontSize;
    const scale = Math.min(width / screen.offsetWidth, height / screen.offsetHeight);
    terminal.options.fontSize = Math.max(6, Math.floor(size * scale * 2) / 2);
    // Cells are whole pixels, so the first guess may be a little too large.
    for (let i = 0; i < 10 && terminal.options.fontSize > 6 &&
         (screen.offsetWidth > width || screen.offsetHeight > height); ++i)
      terminal.options.fontSize -= 0.5;
  }
  window.addEventListener('resize', fit);
  fit();
  const access = pageAccess.attach({ terminal, sendKey: key => terminal.input(keyBytes[key], true), refit: fit });

  // The running drill's side of the page; null once it is over.
  let drill = null;
  terminal.onData(data => { if (drill) drill.press(data); });

  for (const button of keyButtons) {
    // Pressing a button leaves the focus (and the keyboard) with the terminal.
    button.addEventListener('mousedown', event => event.preventDefault());
    button.addEventListener('click', () => terminal.input(keyBytes[button.dataset.key], true));
  }
  document.getElementById('drill').addEventListener('click', event => {
    if (event.target.closest('button, a, details') === null && drill) terminal.focus();
  });
  restart.addEventListener('click', () => startDrill());

  function offerResults(text) {
    // The header, then the line: its fourth field says how the drill ended.
    const line = text.split('\r\n')[1] || '';
    if (line.split(',')[3] !== 'finished') return;
    if (resultsLink.href) URL.revokeObjectURL(resultsLink.href);
    resultsLink.href = URL.createObjectURL(new Blob([text], { type: 'text/csv;charset=utf-8' }));
    resultsLink.hidden = false;
    if (test) test.results = text;
  }

  function screenText() {
    const lines = [];
    for (let y = 0; y < terminal.rows; ++y) lines.push(terminal.buffer.active.getLine(y).translateToString());
    return lines.join('\n');
  }

  function startDrill() {
    for (const button of keyButtons) button.disabled = false;
    restart.hidden = true;
    resultsLink.hidden = true;
    terminal.reset();
    terminal.focus();
    access.started();
    if (test) {
      test.announcements = [];
      test.frames = [];
      test.presses = [];
      test.unparsed = 0;
      test.ended = null;
      test.results = null;
      test.waiting = null;
    }
    const encoder = new TextEncoder();
    const presses = [];  // each key press's bytes, oldest first
    let wake = null;
    const page = {
      now,
      press(data) {
        if (test) test.presses.push({ at: now(), data });
        presses.push(encoder.encode(data));
        if (wake) wake();
      },
      waitForKey(deadline) {
        access.waiting();
        return new Promise(resolve => {
          let timer = 0;
          wake = () => {
            clearTimeout(timer);
            wake = null;
            if (test) test.waiting = null;
            resolve();
          };
          if (test) test.waiting = deadline < 0 ? 'key' : 'pause';
          if (deadline < 0) return;  // only a key ends this wait
          if (virtualClock) {
            const jump = () => {
              virtualNow = Math.max(virtualNow, deadline);
              if (wake) wake();
            };
            // A test may hold a pause to look at the page during it, and release it.
            if (test.holdPauses) test.release = jump;
            else timer = setTimeout(jump, 0);
          } else {
            timer = setTimeout(wake, Math.max(0, Math.ceil(deadline - performance.now())));
          }
        });
      },
      keyLength() { return presses.length ? presses[0].length : -1; },
      takeKey() { return presses.shift(); },
      discardKeys() { presses.length = 0; },
      write(bytes) {
        if (!test) return terminal.write(bytes);
        // The time a frame was sent, and the screen once the terminal has taken it in.
        const frame = { at: now(), screen: null };
        test.frames.push(frame);
        ++test.unparsed;
        terminal.write(bytes, () => {
          frame.screen = screenText();
          --test.unparsed;
        });
      },
      results: offerResults,
      announce(announcement) {
        if (test) test.announcements.push({ at: now(), ...announcement });
        access.announce(announcement);
      },
      ended(status) {
        drill = null;
        access.ended();
        for (const button of keyButtons) button.disabled = true;
        restart.hidden = false;
        restart.focus();
        if (test) test.ended = { at: now(), status };
      },
    };
    drill = page;
    if (window.debitCreditPlatform) window.debitCreditPlatform.attach(page);  // scorm.js: a course platform
    const args = ['--results', 'debit-credit.csv'];
    if (new URLSearchParams(location.search).has('review')) args.unshift('--review');
    const wasmBinary = Uint8Array.from(atob(drillWasm), c => c.charCodeAt(0));
    createDrill({ page, arguments: args, wasmBinary });
  }

  if (test) {
    test.terminal = terminal;
    test.now = now;
  }
  startDrill();
})();
