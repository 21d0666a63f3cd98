// SPDX-License-Identifier: GPL-3.0-or-later
// The page's figures: a 100 MB listing's table, CSV file and workbook made in headless Chromium,
// against brisel-table pinned to one processor, and the page's peak memory (its renderer
// process's, the worker and the module included). Prints them; asserts nothing.
//   node bench/web_bench.mjs build-web/brisel.html path/to/brisel-table [MEGABYTES]
// (the driver comes from tests/web: cd tests/web && npm ci)
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import {
  chromiumPath, openPage, startResponsivenessProbe, stopResponsivenessProbe, writeLargeListing,
} from '../tests/web/browser.mjs';

const [html, briselTable, megabytes = '100'] = process.argv.slice(2);
const runs = 3;
const work = mkdtempSync(join(tmpdir(), 'brisel-web-bench-'));
const listing = join(work, 'large.txt');
const example = new URL('../examples/chipmunks.txt', import.meta.url).pathname;
writeLargeListing(listing, example, Number(megabytes) * 1e6);
const size = readFileSync(listing).length;

function nativeSeconds(args) {
  let best = Infinity;
  for (let k = 0; k < runs; ++k) {
    const start = process.hrtime.bigint();
    const run = spawnSync('taskset', ['-c', '0', briselTable, ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
    if (run.status !== 0) throw new Error('brisel-table failed');
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return best;
}

// The highest resident memory of the page's renderer processes so far, in MiB.
function pagePeakMemory(profile) {
  let peak = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!command.includes(profile) || !command.includes('--type=renderer')) continue;
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      peak = Math.max(peak, Number(/VmHWM:\s+(\d+)/.exec(status)[1]) / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return peak;
}

const native = {
  table: nativeSeconds([listing, '-o', join(work, 'native.brs')]),
  csv: nativeSeconds(['--format', 'csv', listing, '-o', join(work, 'native.csv')]),
  xlsx: nativeSeconds([listing, '-o', join(work, 'native.xlsx')]),
};

const page = { table: Infinity, csv: Infinity, xlsx: Infinity };
let longest = 0;
let memory = 0;
let tableMemory = 0;
for (let k = 0; k < runs; ++k) {
  const session = await openPage(resolve(html));
  const profile = session.browser.process().spawnargs.find((a) => a.startsWith('--user-data-dir='));
  try {
    await (await session.page.$('#fileInput')).uploadFile(listing);
    await startResponsivenessProbe(session.page);
    let start = Date.now();
    await session.page.click('#B_Create');
    await session.page.waitForFunction(() => !document.getElementById('B_SaveTable').disabled,
      { timeout: 600000, polling: 10 });
    page.table = Math.min(page.table, (Date.now() - start) / 1000);
    longest = Math.max(longest, await stopResponsivenessProbe(session.page));
    await session.page.waitForSelector('#estimates table');
    tableMemory = Math.max(tableMemory, pagePeakMemory(profile));
    for (const [kind, button] of [['csv', '#B_SaveCsv'], ['xlsx', '#B_SaveWorkbook']]) {
      start = Date.now();
      await session.download(button);
      page[kind] = Math.min(page[kind], (Date.now() - start) / 1000);
    }
    memory = Math.max(memory, pagePeakMemory(profile));
  } finally {
    await session.close();
  }
}
rmSync(work, { recursive: true, force: true });

const mb = (size / 1e6).toFixed(0);
const version = execFileSync(chromiumPath(), ['--version'], { encoding: 'utf8' }).trim();
console.log(`Brisel's page in ${version}, ` +
  `a ${mb} MB listing (whole runs one after another), best of ${runs}:`);
console.log('output      page (s)   brisel-table on one processor (s)   ratio');
for (const kind of ['table', 'csv', 'xlsx']) {
  console.log(`${kind.padEnd(10)}  ${page[kind].toFixed(2).padStart(8)}   ${native[kind].toFixed(2).padStart(33)}   ` +
    `${(page[kind] / native[kind]).toFixed(1).padStart(5)}×`);
}
console.log(`The page's peak memory (its renderer process): ${tableMemory.toFixed(0)} MiB with the ` +
  `table made, ${memory.toFixed(0)} MiB once the CSV file and the workbook are made too`);
console.log(`The longest wait on the page's thread while the table was made: ${longest.toFixed(0)} ms`);
