// The text view: the drill as large HTML text for a phone held upright or a
// student who wants it, drawn from what the drill announces. It only shows;
// the drill in the WebAssembly still decides, and its keys come from the
// page's buttons.
'use strict';
const textView = (() => {
  const all = ['lead', 'operation', 'verdict', 'counters', 'prompt'];
  const question = ['operation', 'verdict', 'prompt'];
  // What goes when each kind begins a screen: a screen of its own starts
  // afresh; a question and the result keep the counters above them.
  const clears = { title: all, instruction: all, 'review-page': all, question, result: question };
  // The screens that wait for the right arrow: «Далее →» gives it.
  const goesOnRight = new Set(['title', 'result', 'review-page']);
  // Which part of the view each kind fills; a choice is shown on the buttons.
  const partOf = {
    title: 'lead', instruction: 'lead', question: 'lead', result: 'lead', 'review-page': 'lead',
    operation: 'operation', verdict: 'verdict', notice: 'verdict', counters: 'counters', prompt: 'prompt',
  };

  function create(root, next) {
    const parts = {};
    for (const name of all)
      parts[name] = root.querySelector(`#text-${name}`);

    function set(name, text, urgent = false) {
      const part = parts[name];
      part.textContent = text;
      part.hidden = text === '';
      if (name === 'verdict') part.classList.toggle('urgent', urgent);
    }

    return {
      show(announcement) {
        const { kind, text } = announcement;
        const part = partOf[kind];
        if (!part) return;
        if (clears[kind]) {
          for (const name of clears[kind]) set(name, '');
          next.hidden = !goesOnRight.has(kind);
        }
        set(part, text, announcement.urgent);
      },
      // A drill that is over waits for nothing: what it last said stays, its questions go.
      ended() {
        for (const name of question) set(name, '');
        next.hidden = true;
      },
      clear() {
        for (const name of all) set(name, '');
        next.hidden = true;
      },
    };
  }

  return { create };
})();
