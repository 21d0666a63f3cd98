// SPDX-License-Identifier: GPL-3.0-or-later
// The core as the page runs it, the WebAssembly module, under Node.js: the table cases' listings
// give the tables, logs, CSV files and workbooks that brisel-table gives, in whatever blocks the
// browser hands a file over, and a failure leaves the module working.
//   node --test tests/web/module_test.mjs   (BRISEL_MODULE, BRISEL_TABLE and BRISEL_SOURCES)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const sources = process.env.BRISEL_SOURCES;
const moduleFolder = process.env.BRISEL_MODULE;
const briselTable = process.env.BRISEL_TABLE;
const work = mkdtempSync(join(tmpdir(), 'brisel-module-test-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const BriselModule = createRequire(import.meta.url)(join(moduleFolder, 'brisel.js'));
// emscripten's loader is given the module's bytes: it cannot read them itself on Node 18 and later.
const core = await BriselModule({ wasmBinary: readFileSync(join(moduleFolder, 'brisel.wasm')) });

function output() {
  const at = core._brisel_output_data();
  const bytes = Buffer.from(core.HEAPU8.slice(at, at + core._brisel_output_size()));
  core._brisel_output_release();
  return bytes;
}
function error() {
  return core.UTF8ToString(core._brisel_error());
}
function withString(text, use) {
  const at = core._malloc(core.lengthBytesUTF8(text) + 1);
  core.stringToUTF8(text, at, core.lengthBytesUTF8(text) + 1);
  try {
    return use(at);
  } finally {
    core._free(at);
  }
}
function withInts(values, use) {
  const at = core._malloc(4 * values.length + 4);
  core.HEAP32.set(values, at >> 2);
  try {
    return use(at);
  } finally {
    core._free(at);
  }
}
// Scans `bytes` handed over `blockSize` bytes at a time; the listing's number.
function convert(name, bytes, blockSize = bytes.length, pasted = false) {
  assert.ok(withString(name, (at) => core._brisel_begin(at, pasted ? 1 : 0)), error());
  const buffer = core._malloc(Math.max(1, blockSize));
  try {
    for (let offset = 0; offset < bytes.length; offset += blockSize) {
      const block = bytes.subarray(offset, offset + blockSize);
      core.HEAPU8.set(block, buffer);
      assert.ok(core._brisel_add(buffer, block.length), error());
    }
  } finally {
    core._free(buffer);
  }
  const id = core._brisel_finish();
  assert.ok(id > 0, error());
  return id;
}
function made(call) {
  assert.ok(call(), error());
  return output();
}
function native(args) {
  return execFileSync(briselTable, args, { maxBuffer: 1 << 30 });
}
function nativeFile(args, extension) {
  const out = join(work, 'native' + extension);
  native([...args, '-o', out]);
  return readFileSync(out);
}

const listings = ['examples/chipmunks.txt', 'tests/data/awkward-lines.txt',
  'tests/data/skinks-clean.txt', 'tests/data/two-analyses.txt', 'tests/data/voles-noisy.txt'];

test('the tables and logs of the test listings, in blocks of any size', () => {
  for (const listing of listings) {
    const file = join(sources, listing);
    const bytes = readFileSync(file);
    const table = native([file]);
    const expectedLog = listing.replace(/\.txt$/, '.log');
    for (const blockSize of [bytes.length, 1, 2, 7, 4096]) {
      const id = convert(listing.split('/').pop(), bytes, blockSize);
      const what = `${listing} in blocks of ${blockSize}`;
      assert.ok(made(() => core._brisel_table(id)).equals(table), what);
      if (existsSync(join(sources, expectedLog))) {
        assert.equal(made(() => core._brisel_log(id)).toString('latin1').replaceAll('\r\n', '\n'),
          readFileSync(join(sources, expectedLog), 'latin1'), what);
      }
      core._brisel_remove(id);
    }
  }
});

test('line breaks of every kind and a NUL byte, as loading a file takes them', () => {
  const example = readFileSync(join(sources, 'examples/chipmunks.txt'), 'latin1');
  const cases = [
    ['LF', example.replaceAll('\r\n', '\n')],
    ['lone CR', example.replaceAll('\r\n', '\r')],
    ['CR LF split between blocks', example],
    ['a NUL byte ends the listing', example.slice(0, 3000) + '\0' + example.slice(3000)],
    ['empty', ''],
  ];
  for (const [name, text] of cases) {
    const bytes = Buffer.from(text, 'latin1');
    const file = join(work, 'case.txt');
    writeFileSync(file, bytes);
    const id = convert('case.txt', bytes, 3);
    assert.ok(made(() => core._brisel_table(id)).equals(native([file])), name);
    core._brisel_remove(id);
  }
});

test('the CSV files and workbooks, one listing and combined in the order given', () => {
  const files = listings.map((listing) => join(sources, listing));
  const ids = files.map((file) => convert(file.split('/').pop(), readFileSync(file)));
  for (const [k, file] of files.entries()) {
    assert.ok(made(() => withInts([ids[k]], (at) => core._brisel_csv(at, 1)))
      .equals(native(['--format', 'csv', file])), file);
    assert.ok(made(() => withInts([ids[k]], (at) => core._brisel_workbook(at, 1)))
      .equals(nativeFile([file], '.xlsx')), file);
  }
  const order = [3, 0, 4, 1, 2];
  const chosen = order.map((k) => ids[k]);
  const inOrder = order.map((k) => files[k]);
  assert.ok(made(() => withInts(chosen, (at) => core._brisel_csv(at, chosen.length)))
    .equals(nativeFile(['--combine', ...inOrder], '.csv')));
  assert.ok(made(() => withInts(chosen, (at) => core._brisel_workbook(at, chosen.length)))
    .equals(nativeFile(['--combine', ...inOrder], '.xlsx')));
  for (const id of ids) core._brisel_remove(id);
});

test('a failure is a message and the module goes on', () => {
  // A listing asked for that is not there, and a scan added to after it was dropped.
  assert.equal(core._brisel_table(12345), 0);
  assert.equal(error(), 'no such listing');
  assert.equal(core._brisel_add(0, 0), 0);
  assert.equal(core._brisel_finish(), 0);
  const ids = [convert('chipmunks.txt', readFileSync(join(sources, 'examples/chipmunks.txt')))];
  const file = join(sources, 'tests/data/voles-noisy.txt');
  const again = convert('voles-noisy.txt', readFileSync(file), 4096);
  assert.ok(made(() => core._brisel_table(again)).equals(native([file])));
  for (const k of [...ids, again]) core._brisel_remove(k);
});

test('the summary the page shows: the first 500 estimate rows, the counts of the whole table', () => {
  const run = readFileSync(join(sources, 'examples/chipmunks.txt'));
  const cases = [
    ['one run', 1, { rows: 9, estimateRows: 9, sectionCount: 1, charts: 1 }],
    ['sixty runs, cut after the 500th row', 60, { rows: 500, estimateRows: 540, sectionCount: 60, charts: 60 }],
  ];
  for (const [name, copies, expected] of cases) {
    const id = convert('runs.txt', Buffer.concat(new Array(copies).fill(run)), 4096);
    const summary = JSON.parse(made(() => core._brisel_summary(id)).toString());
    assert.deepEqual({
      rows: summary.rows.length, estimateRows: summary.estimateRows,
      sectionCount: summary.sectionCount, charts: summary.charts,
    }, expected, name);
    const last = summary.rows.at(-1);
    assert.equal(last.section, Math.floor((expected.rows - 1) / 9), name);
    assert.deepEqual(summary.rows.filter((row) => row.appropriate).map((row) => row.cells[0])[0],
      'M(th) of Chao, Lee and Jeng (1992).', name);
    core._brisel_remove(id);
  }
});
