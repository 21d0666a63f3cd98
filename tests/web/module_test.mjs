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

const sourceFolder = process.env.BRISEL_SOURCES;
const moduleFolder = process.env.BRISEL_MODULE;
const briselTable = process.env.BRISEL_TABLE;
const work = mkdtempSync(join(tmpdir(), 'brisel-module-test-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const BriselModule = createRequire(import.meta.url)(join(moduleFolder, 'brisel.js'));
// What the module hands over as it makes it: the output being made, and a listing's log.
const handed = { output: [], log: [] };
// emscripten's loader is given the module's bytes: it cannot read them itself on Node 18 and later.
const core = await BriselModule({
  wasmBinary: readFileSync(join(moduleFolder, 'brisel.wasm')),
  onBytes: (channel, bytes) => (channel === 0 ? handed.output : handed.log).push(Buffer.from(bytes)),
});

function take(list) {
  const bytes = Buffer.concat(list);
  list.length = 0;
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
// Hands `bytes` to the scan under way `blockSize` bytes at a time; false when the module refused.
function addBlocks(bytes, blockSize) {
  const buffer = core._malloc(Math.max(1, blockSize));
  try {
    for (let offset = 0; offset < bytes.length; offset += blockSize) {
      const block = bytes.subarray(offset, offset + blockSize);
      core.HEAPU8.set(block, buffer);
      if (!core._brisel_add(buffer, block.length)) return false;
    }
    return true;
  } finally {
    core._free(buffer);
  }
}
// The listings converted, by number, as the worker keeps them: their names and bytes.
const sources = new Map();
// Scans `bytes` handed over `blockSize` bytes at a time: the listing's number, its table, its
// log and its summary.
function convert(name, bytes, blockSize = bytes.length, pasted = false) {
  assert.ok(withString(name, (at) => core._brisel_begin(at, pasted ? 1 : 0)), error());
  assert.ok(addBlocks(bytes, blockSize), error());
  const id = core._brisel_finish();
  assert.ok(id > 0, error());
  const at = core._brisel_made_data();
  const summary = JSON.parse(Buffer.from(core.HEAPU8.subarray(at, at + core._brisel_made_size())));
  sources.set(id, { name, bytes, pasted });
  return { id, table: take(handed.output), log: take(handed.log), summary };
}
function forget(id) {
  sources.delete(id);
  core._brisel_remove(id);
}
// An export (0: CSV, 1: workbook, 2: chart `chart`) of the listings `ids`, scanned again.
function exported(kind, ids, chart = 0) {
  assert.ok(core._brisel_export_begin(kind, chart), error());
  for (const id of ids) {
    const { name, bytes, pasted } = sources.get(id);
    assert.ok(withString(name, (at) => core._brisel_export_listing(at, pasted ? 1 : 0)), error());
    assert.ok(addBlocks(bytes, 65536), error());
    assert.ok(core._brisel_export_listing_end(), error());
  }
  assert.ok(core._brisel_export_finish(), error());
  return take(handed.output);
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
    const file = join(sourceFolder, listing);
    const bytes = readFileSync(file);
    const table = native([file]);
    const expectedLog = listing.replace(/\.txt$/, '.log');
    for (const blockSize of [bytes.length, 1, 2, 7, 4096]) {
      const converted = convert(listing.split('/').pop(), bytes, blockSize);
      const what = `${listing} in blocks of ${blockSize}`;
      assert.ok(converted.table.equals(table), what);
      if (existsSync(join(sourceFolder, expectedLog))) {
        assert.equal(converted.log.toString('latin1').replaceAll('\r\n', '\n'),
          readFileSync(join(sourceFolder, expectedLog), 'latin1'), what);
      }
      forget(converted.id);
    }
  }
});

test('line breaks of every kind and a NUL byte, as loading a file takes them', () => {
  const example = readFileSync(join(sourceFolder, 'examples/chipmunks.txt'), 'latin1');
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
    const converted = convert('case.txt', bytes, 3);
    assert.ok(converted.table.equals(native([file])), name);
    forget(converted.id);
  }
});

test('the CSV files and workbooks, one listing and combined in the order given', () => {
  const files = listings.map((listing) => join(sourceFolder, listing));
  const ids = files.map((file) => convert(file.split('/').pop(), readFileSync(file)).id);
  for (const [k, file] of files.entries()) {
    assert.ok(exported(0, [ids[k]]).equals(native(['--format', 'csv', file])), file);
    assert.ok(exported(1, [ids[k]]).equals(nativeFile([file], '.xlsx')), file);
  }
  const order = [3, 0, 4, 1, 2];
  const chosen = order.map((k) => ids[k]);
  const inOrder = order.map((k) => files[k]);
  assert.ok(exported(0, chosen).equals(nativeFile(['--combine', ...inOrder], '.csv')));
  assert.ok(exported(1, chosen).equals(nativeFile(['--combine', ...inOrder], '.xlsx')));
  for (const id of ids) forget(id);
});

test('a failure is a message and the module goes on', () => {
  // A chart asked of results that were not kept, a scan added to after it was dropped, and a
  // chart that the table does not have.
  assert.equal(core._brisel_chart_svg(12345, 0), 0);
  assert.equal(error(), 'no such listing');
  assert.equal(core._brisel_add(0, 0), 0);
  assert.equal(core._brisel_finish(), 0);
  const first = convert('chipmunks.txt', readFileSync(join(sourceFolder, 'examples/chipmunks.txt')));
  assert.ok(core._brisel_export_begin(2, 5), error());
  assert.ok(withString('chipmunks.txt', (at) => core._brisel_export_listing(at, 0)), error());
  assert.ok(addBlocks(sources.get(first.id).bytes, 4096), error());
  assert.ok(core._brisel_export_listing_end(), error());
  assert.equal(core._brisel_export_finish(), 0);
  assert.equal(error(), 'no such chart');
  take(handed.output);
  const file = join(sourceFolder, 'tests/data/voles-noisy.txt');
  const again = convert('voles-noisy.txt', readFileSync(file), 4096);
  assert.ok(again.table.equals(native([file])));
  for (const k of [first.id, again.id]) forget(k);
});

test('the summary the page shows: the first 500 estimate rows, the counts of the whole table', () => {
  const run = readFileSync(join(sourceFolder, 'examples/chipmunks.txt'));
  const cases = [
    ['one run', 1, { rows: 9, estimateRows: 9, sectionCount: 1, charts: 1, chartsKept: true }],
    ['sixty runs, cut after the 500th row', 60,
      { rows: 500, estimateRows: 540, sectionCount: 60, charts: 60, chartsKept: false }],
  ];
  for (const [name, copies, expected] of cases) {
    const { id, summary } = convert('runs.txt', Buffer.concat(new Array(copies).fill(run)), 4096);
    const rows = summary.groups.flatMap((group) => group.rows);
    assert.deepEqual({
      rows: rows.length, estimateRows: summary.estimateRows, sectionCount: summary.sectionCount,
      charts: summary.charts, chartsKept: summary.chartsKept,
    }, expected, name);
    assert.equal(summary.groups.at(-1).section, Math.floor((expected.rows - 1) / 9), name);
    assert.equal(summary.groups[0].appropriate, 'M(th)', name);
    assert.deepEqual(rows.filter((row) => row.appropriate).map((row) => row.cells[0])[0],
      'M(th) of Chao, Lee and Jeng (1992).', name);
    forget(id);
  }
});

test('each chart drawn from the kept results or by scanning the listing again is the same', () => {
  const briselChart = process.env.BRISEL_CHART;
  const example = join(sourceFolder, 'examples/chipmunks.txt');
  const one = convert('chipmunks.txt', readFileSync(example));
  const chart = join(work, 'chart.svg');
  execFileSync(briselChart, [example, '-o', chart]);
  assert.ok(one.summary.chartsKept);
  assert.ok(core._brisel_chart_svg(one.id, 0), error());
  assert.ok(take(handed.output).equals(readFileSync(chart)), 'kept');
  assert.ok(exported(2, [one.id], 0).equals(readFileSync(chart)), 'scanned again');
  forget(one.id);
  // Rows above any section, then two sections.
  const rowsAbove = readFileSync(join(sourceFolder, 'tests/data/voles-noisy.txt'));
  const listings = [['two sections', readFileSync(join(sourceFolder, 'tests/data/two-analyses.txt'))],
    ['rows above two sections', Buffer.concat([rowsAbove.subarray(rowsAbove.indexOf('See ') - 200),
      readFileSync(join(sourceFolder, 'tests/data/two-analyses.txt'))])]];
  for (const [name, bytes] of listings) {
    const { id, summary } = convert('runs.txt', bytes);
    assert.ok(summary.chartsKept, name);
    assert.equal(summary.groups[0].section, name.startsWith('rows above') ? -1 : 0, name);
    for (let index = 0; index < summary.charts; ++index) {
      assert.ok(core._brisel_chart_svg(id, index), error());
      assert.ok(take(handed.output).equals(exported(2, [id], index)), `${name}: chart ${index + 1}`);
    }
    forget(id);
  }
});
