// SPDX-License-Identifier: GPL-3.0-or-later
// Puts the page together into one file: node web/assemble.mjs MODULE_FOLDER OUTPUT.html. The
// style and the page's scripts (one after the other, as one script) go inline, the worker's
// script (the module's loader and the worker's own files) and the WebAssembly module (base64)
// into script elements that are not run, and the Content-Security-Policy allows exactly these
// inline parts and no connection at all.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [moduleFolder, output] = process.argv.slice(2);
if (!moduleFolder || !output) {
  console.error('usage: node web/assemble.mjs MODULE_FOLDER OUTPUT.html');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (file) => readFileSync(file, 'utf8');

const style = read(join(here, 'page.css'));
// Each file holds one part of the page; those used by others come first.
const pageScripts = ['text1252.js', 'converter.js', 'listing_list.js', 'results_view.js', 'page.js'];
const workerScripts = ['blob_files.js', 'outputs.js', 'worker.js'];
const script = pageScripts.map((file) => read(join(here, file))).join('\n');
const worker = [read(join(moduleFolder, 'brisel.js')),
  ...workerScripts.map((file) => read(join(here, file)))].join('\n');
const wasm = readFileSync(join(moduleFolder, 'brisel.wasm')).toString('base64');
for (const [name, text] of [['style', style], ['script', script], ['worker', worker]]) {
  if (/<\/(script|style)/i.test(text)) {
    console.error(`assemble: the ${name} holds a closing tag and cannot go inline`);
    process.exit(1);
  }
}

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
// The worker is made from a blob: URL and compiles the module; nothing is fetched, framed,
// submitted or loaded from elsewhere.
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  'worker-src blob:',
  `style-src ${hash(style)}`,
  'img-src blob: data:',
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

const parts = {
  CONTENT_SECURITY_POLICY: policy,
  STYLE: style,
  SCRIPT: script,
  WORKER: worker,
  MODULE_WASM: wasm,
};
const page = read(join(here, 'page.html')).replace(/@([A-Z_]+)@/g, (whole, name) => {
  if (!(name in parts)) throw new Error(`assemble: no part ${name}`);
  return parts[name];
});
writeFileSync(output + '.part', page);
renameSync(output + '.part', output);
