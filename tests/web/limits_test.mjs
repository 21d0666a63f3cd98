// SPDX-License-Identifier: GPL-3.0-or-later
// The page built for tests with small limits (scripts/stages/web.sh: the module's memory at
// most 18 MiB, a workbook's sheet holding 20 rows), so that running out of memory and a sheet
// that cannot take the rows happen with small listings: each failure is the converter's own
// message, and the module and the page go on as if nothing had happened.
//   node --test tests/web/limits_test.mjs   (BRISEL_LIMITED_MODULE, BRISEL_LIMITED_PAGE,
//   BRISEL_TABLE and BRISEL_SOURCES say where)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openPage } from './browser.mjs';

const sources = process.env.BRISEL_SOURCES;
const moduleFolder = process.env.BRISEL_LIMITED_MODULE;
const pageFile = process.env.BRISEL_LIMITED_PAGE;
const briselTable = process.env.BRISEL_TABLE;
const work = mkdtempSync(join(tmpdir(), 'brisel-limits-test-'));
const sheetFull = 'Cannot make the workbook: the results have more rows than a sheet holds';

function native(args) {
  return execFileSync(briselTable, args, { maxBuffer: 1 << 30 });
}
function nativeFile(args, extension) {
  const out = join(work, 'native' + extension);
  native([...args, '-o', out]);
  return readFileSync(out);
}

// The example's estimate blocks without its model-selection section, `copies` times: one chart
// of all their rows, which needs far more memory than the module has once there are thousands.
function estimatesOnly(copies) {
  const lines = readFileSync(join(sources, 'examples/chipmunks.txt'), 'latin1').split('\n');
  const start = lines.findIndex((line) => line.includes('Population estimation with constant'));
  const run = Buffer.from(lines.slice(start).join('\n'), 'latin1');
  return Buffer.concat(new Array(copies).fill(run));
}
const chipmunks = () => readFileSync(join(sources, 'examples/chipmunks.txt'));
const manyRows = estimatesOnly(4000);
// 27 estimate rows and their three sections: more than a sheet of 20 rows takes.
const threeRuns = Buffer.concat([chipmunks(), chipmunks(), chipmunks()]);

let session;
before(async () => {
  session = await openPage(pageFile);
});
after(async () => {
  if (session) await session.close();
  rmSync(work, { recursive: true, force: true });
});

test('the module: out of memory and a full sheet are messages, and it goes on', async () => {
  const BriselModule = createRequire(import.meta.url)(join(moduleFolder, 'brisel.js'));
  const output = [];
  const core = await BriselModule({
    wasmBinary: readFileSync(join(moduleFolder, 'brisel.wasm')),
    onBytes: (channel, bytes) => {
      if (channel === 0) output.push(Buffer.from(bytes));
    },
  });
  const name = core._malloc(64);
  const block = core._malloc(1 << 16);
  const scanned = (bytes) => {
    for (let offset = 0; offset < bytes.length; offset += 1 << 16) {
      const piece = bytes.subarray(offset, offset + (1 << 16));
      core.HEAPU8.set(piece, block);
      if (!core._brisel_add(block, piece.length)) return false;
    }
    return true;
  };
  const error = () => core.UTF8ToString(core._brisel_error());
  const taken = () => Buffer.concat(output.splice(0));
  // Each case: an export of one listing, and the message it ends with.
  const cases = [
    ['the chart of thousands of rows', 2, manyRows, 'cannot draw the chart: not enough memory'],
    ['a workbook of more rows than a sheet takes', 1, threeRuns, sheetFull],
  ];
  for (const [what, kind, bytes, message] of cases) {
    core.stringToUTF8('runs.txt', name, 64);
    assert.ok(core._brisel_export_begin(kind, 0), error());
    assert.ok(core._brisel_export_listing(name, 0), error());
    const done = scanned(bytes) && core._brisel_export_listing_end() && core._brisel_export_finish();
    assert.ok(!done, what);
    assert.equal(error(), message, what);
    taken();
    // The next listing converts, and its workbook is written, as if nothing had happened.
    const file = join(sources, 'examples/chipmunks.txt');
    core.stringToUTF8('chipmunks.txt', name, 64);
    assert.ok(core._brisel_begin(name, 0), error());
    assert.ok(scanned(chipmunks()), error());
    assert.ok(core._brisel_finish(), error());
    assert.ok(taken().equals(native([file])), what);
    assert.ok(core._brisel_export_begin(1, 0), error());
    assert.ok(core._brisel_export_listing(name, 0), error());
    assert.ok(scanned(chipmunks()) && core._brisel_export_listing_end(), error());
    assert.ok(core._brisel_export_finish(), error());
    assert.ok(taken().equals(nativeFile([file], '.xlsx')), what);
  }
});

async function message() {
  return session.page.$eval('#message', (m) => (m.hidden ? '' : document.getElementById('messageText').textContent));
}
async function loadAndCreate(file) {
  await (await session.page.$('#fileInput')).uploadFile(file);
  await session.page.click('#B_Create');
  await session.page.waitForFunction(() =>
    !document.getElementById('B_SaveTable').disabled &&
    document.getElementById('results').dataset.shown === 'all', { timeout: 600000 });
}
// Clicks `selector` and waits for the message it ends with.
async function failing(click) {
  await click();
  await session.page.waitForFunction(() => !document.getElementById('message').hidden,
    { timeout: 600000 });
  return message();
}

test('the page: out of memory and a full sheet are messages, and the page goes on', async () => {
  const large = join(work, 'many-rows.txt');
  writeFileSync(large, manyRows);
  await loadAndCreate(large);
  assert.equal(await message(), '');
  // Its one chart is offered for saving, and cannot be drawn in the memory there is.
  assert.equal(await failing(() => session.page.click('#charts button')),
    'cannot draw the chart: not enough memory');
  // The table and the CSV file are still made, whole.
  const table = await session.download('#B_SaveTable');
  assert.ok(readFileSync(table.file).equals(native([large])), 'table after running out');
  const csv = await session.download('#B_SaveCsv');
  assert.ok(readFileSync(csv.file).equals(native(['--format', 'csv', large])), 'CSV after running out');

  const runs = join(work, 'three-runs.txt');
  writeFileSync(runs, threeRuns);
  await loadAndCreate(runs);
  assert.equal(await failing(() => session.page.click('#B_SaveWorkbook')), sheetFull);
  // The workbook of a listing that fits is written as brisel-table writes it.
  const fits = join(sources, 'examples/chipmunks.txt');
  await loadAndCreate(fits);
  assert.equal(await message(), '');
  const workbook = await session.download('#B_SaveWorkbook');
  assert.ok(readFileSync(workbook.file).equals(nativeFile([fits], '.xlsx')), 'workbook after a full sheet');
  assert.deepEqual(session.problems, []);
});
