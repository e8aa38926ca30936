// The page for a screen reader, the keyboard alone and a phone: what the
// drill announces in live regions and in the text view, the controls' names,
// the focus, and the two switches (the text view, high contrast), each kept
// for the tab. page.js attaches it to its terminal and hands it the drill's
// announcements.
'use strict';
const pageAccess = (() => {
  // Below this width, held upright, the 80x25 grid's text would be under
  // 12 px: 80 cells of a monospace font 0.6 em wide (578 px with DejaVu Sans
  // Mono), and the page's margin of 8 px.
  const narrowUpright = '(orientation: portrait) and (max-width: 585px)';
  // WCAG AA for text: every cell's colours, and the page's, pass it.
  const highContrastRatio = 4.5;
  const stored = {
    get(name) {
      try { return sessionStorage.getItem(`debit-credit.${name}`); } catch { return null; }
    },
    set(name, value) {
      try { sessionStorage.setItem(`debit-credit.${name}`, value); } catch { /* a page without storage forgets */ }
    },
  };
  // Kinds that begin a screen: what the log said before is no longer on it.
  const newScreen = new Set(['title', 'instruction', 'question', 'result', 'review-page']);
  const logLength = 20;

  function attach({ terminal, sendKey, refit }) {
    const byId = id => document.getElementById(id);
    const said = byId('said');
    const warned = byId('warned');
    const keyButton = key => document.querySelector(`#keys button[data-key="${key}"]`);
    const sideButtons = { debit: keyButton('left'), credit: keyButton('right') };
    const next = byId('text-next');
    const view = textView.create(byId('text-view'), next);
    const textSwitch = byId('text-switch');
    const contrastSwitch = byId('contrast-switch');
    const restart = byId('restart');
    let running = false;
    // What the drill announced since it last waited: said as one utterance when it waits.
    const nothingPending = () => ({ polite: [], urgent: [], newScreen: false });
    let pending = nothingPending();

    // The terminal's input is the drill's: named in Russian, and a tap on
    // it never raises a soft keyboard (the drill needs no letters).
    const input = terminal.textarea;
    input.setAttribute('aria-label', 'Тренажёр: стрелка влево — дебет, стрелка вправо — кредит, Enter — ответить, Esc — выход');
    input.setAttribute('inputmode', 'none');
    // Tab leaves the drill for the page's controls (the drill has no use for it).
    terminal.attachCustomKeyEventHandler(event => event.key !== 'Tab');

    next.addEventListener('mousedown', event => event.preventDefault());
    next.addEventListener('click', () => sendKey(next.dataset.key));

    // After the download the keys go to the drill again (or to «Начать заново» once it is over).
    byId('results').addEventListener('click', () => setTimeout(() => (running ? terminal.focus() : restart.focus())));

    // The licences open above the buttons, never over them.
    const licences = byId('licences');
    const licenceRoom = () => {
      const shown = [next, byId('keys')].filter(e => e.getClientRects().length > 0);
      const top = Math.min(...shown.map(e => e.getBoundingClientRect().top));
      licences.style.setProperty('--licence-room', `${Math.max(48, top - 12)}px`);
    };
    licences.addEventListener('toggle', licenceRoom);
    window.addEventListener('resize', licenceRoom);

    // The text view: by itself on a narrow screen held upright, or as the switch last said in this tab.
    const narrow = window.matchMedia(narrowUpright);
    function showTextView() {
      const chosen = stored.get('text-view');
      const on = chosen ? chosen === 'on' : narrow.matches;
      document.body.classList.toggle('text-view', on);
      byId('text-view').hidden = !on;
      textSwitch.setAttribute('aria-pressed', String(on));
      refit();
      licenceRoom();
    }
    narrow.addEventListener('change', showTextView);
    textSwitch.addEventListener('click', () => {
      stored.set('text-view', textSwitch.getAttribute('aria-pressed') === 'true' ? 'off' : 'on');
      showTextView();
    });

    function showContrast() {
      const on = stored.get('contrast') === 'high';
      document.body.classList.toggle('high-contrast', on);
      terminal.options.minimumContrastRatio = on ? highContrastRatio : 1;
      contrastSwitch.setAttribute('aria-pressed', String(on));
    }
    contrastSwitch.addEventListener('click', () => {
      stored.set('contrast', contrastSwitch.getAttribute('aria-pressed') === 'true' ? 'default' : 'high');
      showContrast();
    });

    showTextView();
    showContrast();

    // A live region's news: a new element, so that the same words said again are said again.
    function say(region, text) {
      const line = document.createElement('p');
      line.textContent = text;
      region.append(line);
      while (region.childElementCount > logLength) region.firstElementChild.remove();
    }

    // Which side is marked, while a question waits for Enter; no state otherwise.
    function markSide(side) {
      for (const [name, button] of Object.entries(sideButtons)) {
        if (side === null) button.removeAttribute('aria-pressed');
        else button.setAttribute('aria-pressed', String(name === side));
      }
    }

    // The lines of one step of the drill (a verdict, the counters and the
    // next question come in one go) are said together, in order, once the
    // drill waits: lines put in and taken out again before a screen reader
    // looks would never be said. A new screen's lines replace the old ones.
    function flush() {
      const { polite, urgent } = pending;
      if (pending.newScreen) {
        said.replaceChildren();
        warned.replaceChildren();
      }
      if (polite.length) say(said, polite.join(' '));
      if (urgent.length) {
        warned.replaceChildren();
        say(warned, urgent.join(' '));
      }
      pending = nothingPending();
    }

    return {
      // The drill's own words: the screen's news politely, a warning at once.
      announce(announcement) {
        const { kind, text, urgent } = announcement;
        if (newScreen.has(kind)) pending.newScreen = true;
        if (kind === 'question') markSide('');
        if (kind === 'choice') markSide(announcement.chosen);
        if (kind === 'verdict' || newScreen.has(kind) && kind !== 'question') markSide(null);
        view.show(announcement);
        if (licences.open) licenceRoom();  // «Далее →» may have come or gone
        if (text) (urgent ? pending.urgent : pending.polite).push(text);
      },
      // The drill waits for a key or in a pause.
      waiting: flush,
      started() {
        running = true;
        pending = nothingPending();
        said.replaceChildren();
        warned.replaceChildren();
        markSide(null);
        view.clear();
      },
      ended() {
        flush();
        running = false;
        markSide(null);
        view.ended();
      },
    };
  }

  return { attach };
})();
