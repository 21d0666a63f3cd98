// SPDX-License-Identifier: GPL-3.0-or-later
// The page as a user drives it, in headless Chromium from its file with no network: listings
// loaded through the file input, converted, and every download compared byte for byte with what
// brisel-table writes.
//   node --test tests/web/page_test.mjs   (BRISEL_PAGE, BRISEL_TABLE, BRISEL_CHART and
//   BRISEL_SOURCES say where)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  openPage, startResponsivenessProbe, stopResponsivenessProbe, writeLargeListing,
} from './browser.mjs';

const sources = process.env.BRISEL_SOURCES;
const page = process.env.BRISEL_PAGE;
const briselTable = process.env.BRISEL_TABLE;
const briselChart = process.env.BRISEL_CHART;
const work = mkdtempSync(join(tmpdir(), 'brisel-page-test-'));
let session;

function native(args) {
  return execFileSync(briselTable, args, { maxBuffer: 1 << 30 });
}
function nativeFile(args, extension) {
  const out = join(work, 'native-' + Math.random().toString(36).slice(2) + extension);
  native([...args, '-o', out]);
  const bytes = readFileSync(out);
  rmSync(out);
  return bytes;
}
function sameBytes(actualFile, expected, what) {
  const actual = readFileSync(actualFile);
  assert.ok(actual.equals(expected), `${what}: ${actual.length} bytes, not the ${expected.length} expected`);
}
// A copy of a listing under another name, so that the names in the outputs differ.
function listingAs(name, from = join(sources, 'examples/chipmunks.txt')) {
  const file = join(work, name);
  copyFileSync(from, file);
  return file;
}

async function load(files) {
  const input = await session.page.$('#fileInput');
  await input.uploadFile(...files);
}
// Clicks Create Table and waits for the tables, and for the results of the one shown (which go
// onto the page a few rows at a time), or for a message.
async function createTables() {
  await session.page.click('#B_Create');
  await session.page.waitForFunction(() =>
    (!document.getElementById('B_SaveTable').disabled &&
      document.getElementById('results').dataset.shown === 'all') ||
    !document.getElementById('message').hidden,
  { timeout: 600000 });
}
async function message() {
  return session.page.$eval('#message', (m) => (m.hidden ? '' : m.textContent.trim()));
}

before(async () => {
  session = await openPage(page);
});
after(async () => {
  if (session) await session.close();
  rmSync(work, { recursive: true, force: true });
});

test('one listing: the table, the CSV file, the workbook and the chart', async () => {
  const listing = join(sources, 'examples/chipmunks.txt');
  await load([listing]);
  assert.equal(await session.page.$eval('#M_CapOut', (a) => a.value.length > 0), true);
  await createTables();
  assert.equal(await message(), '');
  // The log and the table shown as the desktop shows them.
  const shownTable = await session.page.$eval('#M_Table', (a) => a.value);
  // A text area keeps its line breaks as LF.
  assert.equal(shownTable, readFileSync(join(sources, 'examples/chipmunks.brs'), 'latin1').replaceAll('\r\n', '\n'));
  assert.match(await session.page.$eval('#M_Log', (a) => a.value), /^Model selection found\n/);
  // The appropriate model's row in bold among the numbers.
  await session.page.waitForSelector('#estimates table');
  const bold = await session.page.$$eval('#estimates tbody th', (cells) =>
    cells.filter((c) => getComputedStyle(c).fontWeight === '700').map((c) => c.textContent));
  assert.deepEqual(bold, ['M(th) of Chao, Lee and Jeng (1992).']);
  assert.equal(await session.page.$eval('#B_Cancel', (b) => b.offsetParent), null);

  const table = await session.download('#B_SaveTable');
  assert.equal(table.name, 'chipmunks.brs');
  sameBytes(table.file, native([listing]), 'table');
  const csv = await session.download('#B_SaveCsv');
  assert.equal(csv.name, 'chipmunks.csv');
  sameBytes(csv.file, native(['--format', 'csv', listing]), 'CSV');
  const workbook = await session.download('#B_SaveWorkbook');
  assert.equal(workbook.name, 'chipmunks.xlsx');
  sameBytes(workbook.file, nativeFile([listing], '.xlsx'), 'workbook');

  await session.page.waitForSelector('#charts figure img');
  const svg = await session.download('#charts button');
  assert.equal(svg.name, 'chipmunks-chart-1.svg');
  const chart = join(work, 'chart.svg');
  execFileSync(briselChart, [listing, '-o', chart]);
  sameBytes(svg.file, readFileSync(chart), 'chart');
  await session.page.select('#charts select', 'png');
  const png = await session.download('#charts button');
  assert.equal(png.name, 'chipmunks-chart-1.png');
  assert.ok(readFileSync(png.file).subarray(1, 4).equals(Buffer.from('PNG')));
});

test('several listings: combined in the order chosen, the tables as one .zip', async () => {
  const files = [listingAs('grid-a.txt'), listingAs('grid-b.txt', join(sources, 'tests/data/voles-noisy.txt')),
    listingAs('grid-c.txt', join(sources, 'tests/data/two-analyses.txt'))];
  await load(files);
  // grid-c moved to the front: the outputs follow the list.
  await session.page.click('#listings li:nth-child(3) button[aria-label^="Move up"]');
  await session.page.click('#listings li:nth-child(2) button[aria-label^="Move up"]');
  const order = [files[2], files[0], files[1]];
  assert.deepEqual(await session.page.$$eval('#listings li > span:first-child', (s) => s.map((e) => e.textContent)),
    ['grid-c.txt', 'grid-a.txt', 'grid-b.txt']);
  await createTables();
  assert.equal(await message(), '');
  // What was found in each, once the worker has read their tables.
  await session.page.waitForFunction(() => [...document.querySelectorAll('#listings .found')]
    .every((e) => /estimate rows?/.test(e.textContent)));

  const workbook = await session.download('#B_SaveWorkbook');
  assert.equal(workbook.name, 'estimates.xlsx');
  sameBytes(workbook.file, nativeFile(['--combine', ...order], '.xlsx'), 'combined workbook');
  const csv = await session.download('#B_SaveCsv');
  sameBytes(csv.file, nativeFile(['--combine', ...order], '.csv'), 'combined CSV');

  const zip = await session.download('#B_SaveTable');
  assert.equal(zip.name, 'tables.zip');
  const unpacked = join(work, 'unpacked');
  execFileSync('unzip', ['-q', '-o', zip.file, '-d', unpacked]);
  for (const file of order) {
    const name = file.split('/').pop().replace(/\.txt$/, '.brs');
    sameBytes(join(unpacked, name), native([file]), name);
  }
});

test('a listing that cannot be read is a message, and the page goes on', async () => {
  const vanishing = listingAs('vanishing.txt');
  await load([vanishing]);
  rmSync(vanishing);
  await createTables();
  assert.match(await message(), /^cannot read vanishing\.txt: /);
  assert.equal(await session.page.$eval('#B_SaveTable', (b) => b.disabled), true);
  // The next listing converts as if nothing had happened.
  const listing = join(sources, 'tests/data/awkward-lines.txt');
  await load([listing]);
  assert.equal(await message(), '');
  await createTables();
  const table = await session.download('#B_SaveTable');
  sameBytes(table.file, native([listing]), 'table after the failure');
});

test('Copy to Clipboard gives the table as Unicode text, accented letters kept', async () => {
  await session.browser.defaultBrowserContext().overridePermissions('file://',
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const listing = join(sources, 'tests/data/awkward-lines.txt');
  await load([listing]);
  await createTables();
  await session.page.click('#B_CopyClip');
  await session.page.waitForFunction(() =>
    document.getElementById('progressText').textContent === 'Table copied to the clipboard');
  const copied = await session.page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, new TextDecoder('windows-1252').decode(native([listing])));
  assert.match(copied, /[^\x00-\x7f]/);
});

test('by keyboard alone: Tab to a button, Enter to press it', async () => {
  const listing = join(sources, 'tests/data/skinks-clean.txt');
  await load([listing]);
  const tabTo = async (id) => {
    for (let k = 0; k < 12; ++k) {
      if (await session.page.evaluate(() => document.activeElement.id) === id) return;
      await session.page.keyboard.press('Tab');
    }
    assert.fail(`Tab never reached ${id}`);
  };
  await session.page.focus('#B_LoadFile');
  await tabTo('B_Create');
  await session.page.keyboard.press('Enter');
  await session.page.waitForFunction(() => !document.getElementById('B_SaveTable').disabled);
  await tabTo('B_SaveTable');
  const table = await session.download(null, () => session.page.keyboard.press('Enter'));
  assert.equal(table.name, 'skinks-clean.brs');
  sameBytes(table.file, native([listing]), 'table saved by keyboard');
});

test('a pasted listing is taken as Windows-1252 text and named results', async () => {
  const listing = readFileSync(join(sources, 'tests/data/voles-noisy.txt'));
  const text = new TextDecoder('windows-1252').decode(listing);
  await session.page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    document.getElementById('M_CapOut').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  await createTables();
  const table = await session.download('#B_SaveTable');
  assert.equal(table.name, 'results.brs');
  const pasted = join(work, 'pasted.txt');
  writeFileSync(pasted, listing);
  sameBytes(table.file, native([pasted]), 'table of the pasted listing');
});

test('a 100 MB listing: progress, Cancel, the page answering throughout, and its outputs whole', async (t) => {
  const large = join(work, 'large.txt');
  writeLargeListing(large, join(sources, 'examples/chipmunks.txt'), 100e6);
  await load([large]);
  // Cancelled after the first block: the click is taken while the worker converts.
  await session.page.click('#B_Create');
  await session.page.waitForFunction(() => document.getElementById('progressBar').value > 0 &&
    !document.getElementById('B_Cancel').hidden);
  await session.page.click('#B_Cancel');
  await session.page.waitForFunction(() => !document.getElementById('B_Create').disabled);
  assert.equal(await session.page.$eval('#progressText', (p) => p.textContent), 'Cancelled');
  assert.equal(await session.page.$eval('#B_SaveTable', (b) => b.disabled), true);

  // Converted whole, with the bar moving on as the listing is read.
  await startResponsivenessProbe(session.page);
  await session.page.evaluate(() => {
    window.brisel_progress = new Set();
    new MutationObserver(() => window.brisel_progress.add(document.getElementById('progressText').textContent))
      .observe(document.getElementById('progressText'), { childList: true, characterData: true, subtree: true });
  });
  await createTables();
  const longest = await stopResponsivenessProbe(session.page);
  t.diagnostic(`longest wait on the page's thread while converting 100 MB: ${longest.toFixed(0)} ms`);
  assert.equal(await message(), '');
  const steps = await session.page.evaluate(() => window.brisel_progress.size);
  assert.ok(steps >= 3, `the progress was shown ${steps} times`);
  assert.match(await session.page.$eval('#M_TableNote', (n) => n.textContent), /^Showing the first 16\.0 KB of /);
  const table = await session.download('#B_SaveTable');
  sameBytes(table.file, native([large]), 'table of 100 MB');
  rmSync(table.file);
  // The CSV file and the workbook, whose temporary files and output span many Blobs, the
  // workbook's written again where its zip headers stand.
  const csv = await session.download('#B_SaveCsv');
  sameBytes(csv.file, native(['--format', 'csv', large]), 'CSV of 100 MB');
  rmSync(csv.file);
  const workbook = await session.download('#B_SaveWorkbook');
  sameBytes(workbook.file, nativeFile([large], '.xlsx'), 'workbook of 100 MB');
  rmSync(workbook.file);
  rmSync(large);
});

test('the page follows the light or dark setting of the system', async () => {
  const colours = {};
  for (const scheme of ['light', 'dark']) {
    await session.page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    colours[scheme] = await session.page.evaluate(() => {
      const style = getComputedStyle(document.body);
      return [style.backgroundColor, style.color];
    });
  }
  await session.page.emulateMediaFeatures([]);
  assert.deepEqual(colours.light, ['rgb(246, 246, 244)', 'rgb(29, 29, 31)']);
  assert.deepEqual(colours.dark, ['rgb(28, 28, 30)', 'rgb(236, 236, 238)']);
});

test('nothing leaves the page', async () => {
  assert.deepEqual(session.refused, []);
  assert.deepEqual(session.problems, []);
});
