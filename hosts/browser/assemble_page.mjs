// Puts the page together as one file: the template with the terminal
// emulator's script and styles, the drill's script, its WebAssembly as
// base64 and the page's own script and styles written into it.
//   node assemble_page.mjs TEMPLATE XTERM_DIR DRILL_JS DRILL_WASM PAGE_JS PAGE_CSS OUTPUT
// PAGE_JS and PAGE_CSS may each be several files joined by commas, taken in
// that order; each script is a script element of its own, so that each keeps
// its own 'use strict'.
import fs from 'node:fs';
import path from 'node:path';

const [template, xtermDir, drillJs, drillWasm, pageJs, pageCss, output] = process.argv.slice(2);
const read = file => fs.readFileSync(file, 'utf8');
const readAll = (files, each = read, between = '\n') => files.split(',').map(each).join(between);

// A source map comment would make developer tools ask for a file; a
// "</script" inside a script would end it early.
const script = file => read(file).replace(/\n?\/\/# sourceMappingURL=[^\n]*/g, '').replace(/<\/script/gi, '<\\/script');
const html = text => text.replace(/&/g, '&amp;').replace(/</g, '&lt;');

const xtermVersion = JSON.parse(read(path.join(xtermDir, 'package.json'))).version;
const parts = {
  '/*@XTERM_CSS@*/': read(path.join(xtermDir, 'css/xterm.css')),
  '/*@PAGE_CSS@*/': readAll(pageCss),
  '@XTERM_VERSION@': xtermVersion,
  '@XTERM_LICENSE@': html(read(path.join(xtermDir, 'LICENSE'))),
  '//@XTERM_JS@': `/* xterm.js ${xtermVersion}, MIT licence: see the page's licences */\n` +
    script(path.join(xtermDir, 'lib/xterm.js')),
  // Handed to the program as its binary, so that it never fetches one.
  '//@DRILL_JS@': `const drillWasm = "${fs.readFileSync(drillWasm).toString('base64')}";\n` + script(drillJs),
  '//@PAGE_JS@': readAll(pageJs, script, '\n</script>\n<script>\n'),
};
// The course platform's side, beside the template.
parts['//@SCORM_JS@'] = script(path.join(path.dirname(template), 'scorm.js'));
let page = read(template);
for (const [placeholder, text] of Object.entries(parts)) {
  if (!page.includes(placeholder)) throw new Error(`${template} has no ${placeholder}`);
  page = page.replace(placeholder, () => text);
}
fs.writeFileSync(output, page);
