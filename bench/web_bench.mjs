// SPDX-License-Identifier: GPL-3.0-or-later
// The page's figures: a 100 MB listing's table, CSV file and workbook made in headless Chromium,
// against brisel-table pinned to one processor; the page's peak memory; the longest wait on the
// page's thread. Prints them; asserts nothing.
//
// The page's memory is its renderer process's, which runs the page's thread and its worker with
// the module: its peak resident size (VmHWM, exact, which includes the pages of Chromium's own
// code that every Chromium process shares), and its peak private memory (RssAnon, as Chromium's
// task manager counts a process's footprint, sampled every 10 ms). The browser process, which
// holds the Blobs (the tables and outputs kept, the workbook's temporary files) or pages them to
// disk, is printed beside it.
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

// The renderer process of the page (the one whose command line names the profile and that is
// no spare one: the largest), and the browser process.
function processes(profile) {
  const found = { renderer: [], browser: [] };
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!command.includes(profile)) continue;
      if (command.includes('--type=renderer')) found.renderer.push(pid);
      else if (!command.includes('--type=')) found.browser.push(pid);
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

function statusOf(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (name) => Number(new RegExp(name + ':\\s+(\\d+)').exec(status)[1]) / 1024;
    return { peak: field('VmHWM'), private: field('RssAnon') };
  } catch {
    return { peak: 0, private: 0 };
  }
}

// Samples the memory of the page's processes until stopped: the highest of each figure seen.
function memorySampler(profile) {
  const highest = { rendererPeak: 0, rendererPrivate: 0, browserPeak: 0, browserPrivate: 0 };
  const sample = () => {
    const found = processes(profile);
    for (const pid of found.renderer) {
      const { peak, private: own } = statusOf(pid);
      highest.rendererPeak = Math.max(highest.rendererPeak, peak);
      highest.rendererPrivate = Math.max(highest.rendererPrivate, own);
    }
    for (const pid of found.browser) {
      const { peak, private: own } = statusOf(pid);
      highest.browserPeak = Math.max(highest.browserPeak, peak);
      highest.browserPrivate = Math.max(highest.browserPrivate, own);
    }
  };
  const timer = setInterval(sample, 10);
  return { read: () => (sample(), { ...highest }), stop: () => clearInterval(timer) };
}

const native = {
  table: nativeSeconds([listing, '-o', join(work, 'native.brs')]),
  csv: nativeSeconds(['--format', 'csv', listing, '-o', join(work, 'native.csv')]),
  xlsx: nativeSeconds([listing, '-o', join(work, 'native.xlsx')]),
};

const page = { table: Infinity, csv: Infinity, xlsx: Infinity };
const longest = { table: 0, results: 0, exports: 0 };
const memory = { table: null, all: null };
const most = (a, b) => (a ? Object.fromEntries(Object.keys(b).map((k) => [k, Math.max(a[k], b[k])])) : b);
for (let k = 0; k < runs; ++k) {
  const session = await openPage(resolve(html));
  const profile = session.browser.process().spawnargs.find((a) => a.startsWith('--user-data-dir='));
  const sampler = memorySampler(profile);
  try {
    await (await session.page.$('#fileInput')).uploadFile(listing);
    await startResponsivenessProbe(session.page);
    let start = Date.now();
    await session.page.click('#B_Create');
    await session.page.waitForFunction(() => !document.getElementById('B_SaveTable').disabled,
      { timeout: 600000, polling: 10 });
    page.table = Math.min(page.table, (Date.now() - start) / 1000);
    longest.table = Math.max(longest.table, await stopResponsivenessProbe(session.page));
    // The results shown, a few rows at a time.
    await startResponsivenessProbe(session.page);
    await session.page.waitForSelector('#results[data-shown="all"]', { timeout: 600000 });
    longest.results = Math.max(longest.results, await stopResponsivenessProbe(session.page));
    memory.table = most(memory.table, sampler.read());
    await startResponsivenessProbe(session.page);
    for (const [kind, button] of [['csv', '#B_SaveCsv'], ['xlsx', '#B_SaveWorkbook']]) {
      start = Date.now();
      await session.download(button);
      page[kind] = Math.min(page[kind], (Date.now() - start) / 1000);
    }
    longest.exports = Math.max(longest.exports, await stopResponsivenessProbe(session.page));
    memory.all = most(memory.all, sampler.read());
  } finally {
    sampler.stop();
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
const mib = (value) => `${value.toFixed(0)} MiB`;
console.log("The page's memory (its renderer process: the page's thread, the worker and the module), " +
  'peak resident / peak private:');
console.log(`  with the table made and the results shown: ${mib(memory.table.rendererPeak)} / ` +
  `${mib(memory.table.rendererPrivate)}`);
console.log(`  once the CSV file and the workbook are made too: ${mib(memory.all.rendererPeak)} / ` +
  `${mib(memory.all.rendererPrivate)} (target: under 256 MiB resident, ` +
  `${memory.all.rendererPeak < 256 ? 'met' : 'NOT met'})`);
console.log(`  the browser process, which holds the Blobs: ${mib(memory.all.browserPeak)} / ` +
  `${mib(memory.all.browserPrivate)}`);
const wait = Math.max(longest.table, longest.results, longest.exports);
console.log(`The longest wait on the page's thread: ${longest.table.toFixed(0)} ms while the table was ` +
  `made, ${longest.results.toFixed(0)} ms while the results were shown, ${longest.exports.toFixed(0)} ms ` +
  `while the CSV file and the workbook were made (target: under 100 ms, ${wait < 100 ? 'met' : 'NOT met'})`);
