// Drives the drill's page in a frame of a tab (the tab itself, or the SCO's
// iframe inside a platform's page) by key events, on the virtual clock the
// page's test hooks give it, and reads its screen back from its terminal.
import assert from 'node:assert/strict';

export const questionHint = 'С помощью клавиш-стрелок';
const squeeze = text => text.replace(/\s+/g, '');

// The operation a question shows (1-54), from its text on rows 11-14 of the screen's rows.
export function operationOnScreen(rows, reference) {
  assert.ok(rows[14].includes(questionHint), `not at a question:\n${rows.join('\n')}`);
  const shown = squeeze(rows.slice(10, 14).join(''));
  let found = 0;
  reference.operations.forEach((operation, i) => {
    const text = squeeze(operation.text);
    if (shown.includes(text) && (!found || text.length > squeeze(reference.operations[found - 1].text).length))
      found = i + 1;
  });
  assert.ok(found, `no operation matches "${shown}"`);
  return found;
}

export function drillDriver(tab, frame, reference) {
  // Until the drill waits for a key (or has ended) and the terminal shows every frame sent.
  const settled = (timeout = 30000) => frame.waitForFunction(() => {
    const t = window.debitCreditTest;
    return t && t.frames && t.unparsed === 0 && (t.waiting === 'key' || t.ended !== null);
  }, { polling: 5, timeout });

  const screen = () => frame.evaluate(() => {
    const buffer = window.debitCreditTest.terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < 25; ++y) rows.push(buffer.getLine(y).translateToString());
    return rows;
  });

  const press = async key => {
    await tab.keyboard.press(key);
    await settled();
  };

  const shownOperation = async () => operationOnScreen(await screen(), reference);

  // Answers the question shown, rightly or not; returns what was asked and said.
  const answer = async right => {
    const operation = await shownOperation();
    const correct = reference.operations[operation - 1].side;
    const chosen = right ? correct : correct === 'debit' ? 'credit' : 'debit';
    await press(chosen === 'debit' ? 'ArrowLeft' : 'ArrowRight');
    await press('Enter');
    return { operation, chosen, correct };
  };

  return { settled, screen, press, shownOperation, answer };
}
