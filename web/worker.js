// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: runs the core (BriselModule, placed before this script with blob_files.js
// and outputs.js) away from the page's thread. A listing is read as a stream and scanned a block
// at a time; its table is kept as a Blob, which the browser holds outside the page, and every
// output is made when asked for by scanning the listings again (or reading the tables back),
// its bytes gathered into Blob parts as the module hands them over.
'use strict';

let core = null;
let cancelled = false;
const blockSize = 1 << 20;
// The most bytes of a listing's log and table that the page shows (page.js says why).
const shownBytes = 16 << 10;
let block = 0;
// What the module hands over: the output being made, and a converted listing's log.
let output = null;
let log = null;
// The listings converted, by number: {name, source, pasted, table}.
const converted = new Map();

class Failure extends Error {}

function message(fallback) {
  const text = core.UTF8ToString(core._brisel_error());
  return text || fallback;
}

// Calls the module; a failure becomes a Failure with its message.
function check(done, fallback) {
  if (!done) throw new Failure(message(fallback));
}

function withString(text, use) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  try {
    core.stringToUTF8(text, at, size);
    return use(at);
  } finally {
    core._free(at);
  }
}

// What a browser says of a file it cannot read, in the words the desktop uses.
function readFailure(error) {
  if (error && error.name === 'NotFoundError') return 'the file is no longer there';
  if (error && error.name === 'NotReadableError') {
    return 'the file cannot be read (it changed, moved or became unreadable after it was chosen)';
  }
  return String(error && error.message ? error.message : error);
}

// Hands `bytes` to `add` (a function of the module taking a block) a block at a time.
function addBytes(bytes, add, fallback) {
  for (let offset = 0; offset < bytes.length; offset += blockSize) {
    const piece = bytes.subarray(offset, Math.min(bytes.length, offset + blockSize));
    core.HEAPU8.set(piece, block);
    check(add(block, piece.length), fallback);
  }
}

// A reader of `source` (a listing or a table). A file chosen from the disk that is larger than a
// block fills one buffer over and over (a reader that brings its own buffer), so that reading
// one of any size leaves no garbage behind. Anything else is read in the stream's own pieces:
// in Chromium, such a reader's first read of a small Blob made in the page (a pasted listing)
// sometimes never ended, after a few conversions, and the conversion waited with it.
function listingReader(source) {
  const stream = source.stream();
  if (!(source instanceof File) || source.size <= blockSize) return stream.getReader();
  let reader;
  try {
    reader = stream.getReader({ mode: 'byob' });
  } catch {
    return stream.getReader();
  }
  let buffer = new ArrayBuffer(blockSize);
  return {
    async read() {
      const result = await reader.read(new Uint8Array(buffer));
      if (result.value) buffer = result.value.buffer;
      return result;
    },
    cancel: () => reader.cancel(),
  };
}

// Reads the listing `source` (a File, or the Blob of a pasted text) as a stream into the scan
// under way, telling `progress` of the bytes read; false when cancelled.
async function scanListing(name, source, progress = () => {}) {
  let reader;
  let read = 0;
  try {
    reader = listingReader(source);
    for (;;) {
      const { done, value } = await reader.read();
      if (cancelled) {
        reader.cancel().catch(() => {});
        core._brisel_cancel();
        return false;
      }
      if (done) break;
      addBytes(value, core._brisel_add, 'cannot convert ' + name);
      read += value.length;
      progress(read);
    }
  } catch (error) {
    core._brisel_cancel();
    if (error instanceof Failure) throw error;
    throw new Failure('cannot read ' + name + ': ' + readFailure(error));
  }
  return true;
}

// Converts one listing: its table kept as a Blob, what the page shows of it handed over.
async function convert(job) {
  const total = job.source.size;
  let reported = 0;
  const report = (read) => {
    const now = performance.now();
    if (now - reported < 50 && read < total) return;
    reported = now;
    postMessage({ type: 'progress', key: job.key, read, total });
  };
  output = new OutputParts(shownBytes);
  log = new TextStart(shownBytes);
  try {
    check(withString(job.name, (name) => core._brisel_begin(name, job.pasted ? 1 : 0)),
      'cannot convert ' + job.name);
    if (!await scanListing(job.name, job.source, report)) return { cancelled: true };
    report(total);
    const id = core._brisel_finish();
    check(id, 'cannot convert ' + job.name);
    const at = core._brisel_made_data();
    const summary = JSON.parse(new TextDecoder().decode(
      core.HEAPU8.subarray(at, at + core._brisel_made_size())));
    const table = output.blob('text/tab-separated-values');
    converted.set(id, { name: job.name, source: job.source, pasted: job.pasted, table });
    return { id, table: output.head.shown(), log: log.shown(), summary };
  } finally {
    output = null;
    log = null;
  }
}

// Makes an output of the listings `ids`: `make` calls the module, whose bytes become a Blob.
async function made(type, make) {
  output = new OutputParts();
  try {
    await make();
    return output.blob(type);
  } finally {
    output = null;
  }
}

// Scans each listing of `ids` again into the export under way.
async function exportListings(ids, fallback) {
  for (const id of ids) {
    const listing = converted.get(id);
    if (!listing) throw new Failure('no such listing');
    check(withString(listing.name, (name) => core._brisel_export_listing(name, listing.pasted ? 1 : 0)),
      fallback);
    if (!await scanListing(listing.name, listing.source)) throw new Failure('cancelled');
    check(core._brisel_export_listing_end(), fallback);
  }
}

const workbookType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const makers = {
  table: async (request) => {
    const listing = converted.get(request.ids[0]);
    if (!listing) throw new Failure('no such listing');
    return listing.table;
  },
  csv: (request) => made('text/csv', async () => {
    check(core._brisel_export_begin(0, 0), 'cannot write the CSV file');
    await exportListings(request.ids, 'cannot write the CSV file');
    check(core._brisel_export_finish(), 'cannot write the CSV file');
  }),
  xlsx: (request) => made(workbookType, async () => {
    check(core._brisel_export_begin(1, 0), 'cannot write the workbook');
    await exportListings(request.ids, 'cannot write the workbook');
    check(core._brisel_export_finish(), 'cannot write the workbook');
  }),
  svg: (request) => made('image/svg+xml', async () => {
    const [id] = request.ids;
    if (core._brisel_charts_kept(id)) {
      check(core._brisel_chart_svg(id, request.chart), 'cannot draw the chart');
      return;
    }
    check(core._brisel_export_begin(2, request.chart), 'cannot draw the chart');
    await exportListings(request.ids, 'cannot draw the chart');
    check(core._brisel_export_finish(), 'cannot draw the chart');
  }),
  zip: (request) => made('application/zip', async () => {
    const fallback = 'cannot write the .zip of the tables';
    const d = new Date();
    check(core._brisel_zip_begin(d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(),
      d.getMinutes(), d.getSeconds()), fallback);
    for (const id of request.ids) {
      const listing = converted.get(id);
      if (!listing) throw new Failure('no such listing');
      check(withString(listing.name, (name) => core._brisel_zip_entry(name)), fallback);
      const reader = listingReader(listing.table);
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        addBytes(value, core._brisel_zip_add, fallback);
      }
    }
    check(core._brisel_zip_finish(), fallback);
  }),
};

async function handle(data) {
  switch (data.type) {
    case 'start': {
      const binary = atob(data.wasm);
      const wasmBinary = new Uint8Array(binary.length);
      for (let k = 0; k < binary.length; ++k) wasmBinary[k] = binary.charCodeAt(k);
      core = await BriselModule({
        wasmBinary,
        print: () => {},
        printErr: () => {},
        onBytes: (channel, bytes) => (channel === 0 ? output : log).add(bytes),
      });
      useBlobFiles(core, '/scratch');
      block = core._malloc(blockSize);
      postMessage({ type: 'ready' });
      break;
    }
    case 'convert': {
      cancelled = false;
      for (const job of data.jobs) {
        postMessage({ type: 'progress', key: job.key, read: 0, total: job.source.size });
        let result;
        try {
          result = await convert(job);
        } catch (error) {
          if (!(error instanceof Failure)) throw error;
          result = { failed: error.message };
        }
        if (result.cancelled) {
          postMessage({ type: 'cancelled' });
          return;
        }
        const transfer = result.table ? [result.table.bytes.buffer, result.log.bytes.buffer] : [];
        postMessage({ type: 'converted', key: job.key, ...result }, transfer);
      }
      postMessage({ type: 'done' });
      break;
    }
    case 'output': {
      cancelled = false;
      try {
        const blob = await makers[data.kind](data);
        postMessage({ type: 'output', seq: data.seq, blob });
      } catch (error) {
        if (!(error instanceof Failure)) throw error;
        postMessage({ type: 'output', seq: data.seq, failed: error.message });
      }
      break;
    }
    case 'remove':
      for (const id of data.ids) {
        converted.delete(id);
        core._brisel_remove(id);
      }
      break;
  }
}

// Messages are handled one after the other; a cancel is taken at once, between two blocks.
let queue = Promise.resolve();
onmessage = (event) => {
  if (event.data.type === 'cancel') {
    cancelled = true;
    return;
  }
  queue = queue.then(() => handle(event.data)).catch((error) => {
    postMessage({ type: 'crashed', message: String(error && error.message ? error.message : error) });
  });
};
