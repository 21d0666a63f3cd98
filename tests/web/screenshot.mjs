// SPDX-License-Identifier: GPL-3.0-or-later
// The README's picture of the page: the example listing loaded and its table created, in
// headless Chromium.
//   node tests/web/screenshot.mjs build-web/brisel.html docs/brisel-web.png
import { resolve } from 'node:path';
import { openPage } from './browser.mjs';

const [html, png] = process.argv.slice(2);
const session = await openPage(resolve(html));
try {
  await session.page.setViewport({ width: 1280, height: 1100 });
  const input = await session.page.$('#fileInput');
  await input.uploadFile(resolve(new URL('../../examples/chipmunks.txt', import.meta.url).pathname));
  await session.page.click('#B_Create');
  await session.page.waitForSelector('#charts figure img');
  await session.page.evaluate(() => Promise.all([...document.images].map((image) => image.decode())));
  await session.page.screenshot({ path: png, fullPage: true });
} finally {
  await session.close();
}
