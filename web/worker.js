// SPDX-License-Identifier: GPL-3.0-or-later
// The page's worker: runs the core (BriselModule, placed before this script) away from the
// page's thread. A listing is read as a stream and scanned a block at a time, so that only its
// table and log are held; outputs are made on request and handed over as bytes.
'use strict';

let core = null;
let cancelled = false;
const blockSize = 1 << 20;
// The most bytes of a listing's log and table that the page shows; saves take them whole.
const shownBytes = 64 << 10;
let block = 0;

function message(fallback) {
  const text = core.UTF8ToString(core._brisel_error());
  return text || fallback;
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

function withInts(values, use) {
  const at = core._malloc(Math.max(4, values.length * 4));
  try {
    core.HEAP32.set(values, at >> 2);
    return use(at);
  } finally {
    core._free(at);
  }
}

// The bytes the last call made, copied out of the module's memory, which is then let go.
function takeOutput(limit = Infinity) {
  const start = core._brisel_output_data();
  const size = core._brisel_output_size();
  const bytes = core.HEAPU8.slice(start, start + Math.min(size, limit));
  core._brisel_output_release();
  return { bytes, size };
}

function addBytes(bytes) {
  for (let offset = 0; offset < bytes.length; offset += blockSize) {
    const piece = bytes.subarray(offset, Math.min(bytes.length, offset + blockSize));
    core.HEAPU8.set(piece, block);
    if (!core._brisel_add(block, piece.length)) return false;
  }
  return true;
}

// Scans one listing: a File read as a stream, or the bytes of a pasted text.
async function convert(job) {
  const total = job.file ? job.file.size : job.bytes.length;
  if (!withString(job.name, (name) => core._brisel_begin(name, job.file ? 0 : 1))) {
    return { failed: message('cannot convert ' + job.name) };
  }
  let read = 0;
  let reported = 0;
  const report = () => {
    const now = performance.now();
    if (now - reported < 50 && read < total) return;
    reported = now;
    postMessage({ type: 'progress', key: job.key, read, total });
  };
  if (job.file) {
    let reader;
    try {
      reader = job.file.stream().getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (cancelled) {
          reader.cancel().catch(() => {});
          core._brisel_cancel();
          return { cancelled: true };
        }
        if (done) break;
        if (!addBytes(value)) return { failed: message('cannot convert ' + job.name) };
        read += value.length;
        report();
      }
    } catch (error) {
      core._brisel_cancel();
      return { failed: 'cannot read ' + job.name + ': ' + readFailure(error) };
    }
  } else {
    if (!addBytes(job.bytes)) return { failed: message('cannot convert ' + job.name) };
    read = total;
  }
  report();
  const id = core._brisel_finish();
  if (!id) return { failed: message('cannot convert ' + job.name) };
  core._brisel_table(id);
  const table = takeOutput(shownBytes);
  core._brisel_log(id);
  const log = takeOutput(shownBytes);
  return { id, table, log };
}

// What the page shows of a listing's results, once its table has been handed over.
function summarize(key, id) {
  if (core._brisel_summary(id)) {
    const summary = JSON.parse(new TextDecoder().decode(takeOutput().bytes));
    postMessage({ type: 'summary', key, summary });
  } else {
    postMessage({ type: 'summary', key, summary: null, failed: message('cannot show the results') });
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

const makers = {
  table: (request) => core._brisel_table(request.ids[0]),
  log: (request) => core._brisel_log(request.ids[0]),
  csv: (request) => withInts(request.ids, (ids) => core._brisel_csv(ids, request.ids.length)),
  xlsx: (request) =>
    withInts(request.ids, (ids) => core._brisel_workbook(ids, request.ids.length)),
  zip: (request) => {
    const d = new Date();
    return withInts(request.ids, (ids) =>
      core._brisel_zip(ids, request.ids.length, d.getFullYear(), d.getMonth(), d.getDate(),
        d.getHours(), d.getMinutes(), d.getSeconds()));
  },
  svg: (request) => core._brisel_chart_svg(request.ids[0], request.chart),
};

async function handle(data) {
  switch (data.type) {
    case 'start': {
      core = await BriselModule({
        wasmBinary: data.wasm,
        print: () => {},
        printErr: () => {},
      });
      block = core._malloc(blockSize);
      postMessage({ type: 'ready' });
      break;
    }
    case 'convert': {
      cancelled = false;
      const converted = [];
      for (const job of data.jobs) {
        postMessage({ type: 'progress', key: job.key, read: 0, total: job.file ? job.file.size : job.bytes.length });
        const result = await convert(job);
        if (result.cancelled) {
          postMessage({ type: 'cancelled' });
          return;
        }
        const transfer = [];
        if (result.table) transfer.push(result.table.bytes.buffer, result.log.bytes.buffer);
        postMessage({ type: 'converted', key: job.key, ...result }, transfer);
        if (result.id) converted.push([job.key, result.id]);
      }
      postMessage({ type: 'done' });
      for (const [key, id] of converted) summarize(key, id);
      break;
    }
    case 'output': {
      if (makers[data.kind](data)) {
        const { bytes } = takeOutput();
        postMessage({ type: 'output', seq: data.seq, bytes }, [bytes.buffer]);
      } else {
        postMessage({ type: 'output', seq: data.seq, failed: message('cannot make the ' + data.kind) });
      }
      break;
    }
    case 'remove':
      for (const id of data.ids) core._brisel_remove(id);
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
