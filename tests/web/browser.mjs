// SPDX-License-Identifier: GPL-3.0-or-later
// Brisel's page in headless Chromium, opened from its file with every network request refused,
// and its downloads taken into a folder.
import { execFileSync } from 'node:child_process';
import {
  closeSync, existsSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

// Chromium from BRISEL_CHROMIUM, else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.BRISEL_CHROMIUM) return process.env.BRISEL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set BRISEL_CHROMIUM)');
}

export async function openPage(htmlFile) {
  const profile = mkdtempSync(join(tmpdir(), 'brisel-chromium-'));
  const downloads = mkdtempSync(join(tmpdir(), 'brisel-downloads-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps',
    `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to start as root with its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    userDataDir: profile,
    protocolTimeout: 600000,
  });
  const page = await browser.newPage();
  const pageUrl = pathToFileURL(htmlFile).href;
  // Every request but the page's own file is refused, and remembered.
  const refused = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url() === pageUrl) request.continue();
    else {
      refused.push(request.url());
      request.abort('blockedbyclient');
    }
  });
  const problems = [];
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console: ' + message.text());
  });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true,
  });
  const finished = new Map();
  const names = new Map();
  cdp.on('Browser.downloadWillBegin', (event) => names.set(event.guid, event.suggestedFilename));
  cdp.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed' || event.state === 'canceled') {
      finished.set(event.guid, event.state);
    }
  });
  await page.goto(pageUrl);
  await page.waitForFunction(() => typeof document.getElementById('B_Create') === 'object');

  return {
    browser, page, refused, problems, downloads,
    // Clicks `selector` and waits for the download it starts: its suggested name and its path.
    async download(selector, click = () => page.click(selector)) {
      const before = new Set(names.keys());
      await click();
      const guid = await waitFor(() => [...names.keys()].find((g) => !before.has(g)));
      const state = await waitFor(() => finished.get(guid));
      if (state !== 'completed') throw new Error(`download of ${names.get(guid)} ${state}`);
      return { name: names.get(guid), file: join(downloads, guid) };
    },
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
      rmSync(downloads, { recursive: true, force: true });
    },
  };
}

async function waitFor(found, timeout = 600000) {
  const start = Date.now();
  for (;;) {
    const value = found();
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error('timed out');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export function fileSize(file) {
  return existsSync(file) ? statSync(file).size : -1;
}

export function filesIn(folder) {
  return readdirSync(folder);
}

// A listing of about `size` bytes: the example's whole runs one after another, as a long
// analysis prints them.
export function writeLargeListing(file, example, size) {
  const run = readFileSync(example);
  const copies = Math.ceil(size / run.length);
  const handle = openSync(file, 'w');
  try {
    const chunk = Buffer.concat(new Array(256).fill(run));
    for (let written = 0; written < copies; written += 256) {
      writeSync(handle, written + 256 <= copies ? chunk : chunk.subarray(0, (copies - written) * run.length));
    }
  } finally {
    closeSync(handle);
  }
}

// Records, on the page's thread, the longest wait between two timer ticks 10 ms apart: how long
// the page could have taken to answer a key or a click.
export function startResponsivenessProbe(page) {
  return page.evaluate(() => {
    window.brisel_probe = { longest: 0, last: performance.now() };
    window.brisel_probe.timer = setInterval(() => {
      const now = performance.now();
      window.brisel_probe.longest = Math.max(window.brisel_probe.longest, now - window.brisel_probe.last);
      window.brisel_probe.last = now;
    }, 10);
  });
}
export function stopResponsivenessProbe(page) {
  return page.evaluate(() => {
    clearInterval(window.brisel_probe.timer);
    return window.brisel_probe.longest;
  });
}
