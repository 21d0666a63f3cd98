// SPDX-License-Identifier: GPL-3.0-or-later
// The converter: the worker made from the source this page carries, which runs the core so that
// the page answers while it works, and the requests sent to it. Its messages go to
// `converterEvents`, which the page fills in.
'use strict';

const converterEvents = {
  progress: () => {},
  converted: () => {},
  finished: () => {},
  stopped: () => {},
};
let worker = null;
let workerReady = null;
let nextSeq = 1;
const waiting = new Map();

// Starts the worker, which decodes and compiles the module itself, off the page's thread.
function startWorker() {
  const source = new Blob([document.getElementById('worker-source').textContent],
    { type: 'text/javascript' });
  const url = URL.createObjectURL(source);
  worker = new Worker(url);
  URL.revokeObjectURL(url);
  workerReady = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      if (event.data.type === 'ready') {
        worker.onmessage = (later) => fromWorker(later.data);
        resolve();
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(event.message || 'the converter could not start'));
    };
  });
  workerReady.then(() => {
    worker.onerror = (event) => {
      event.preventDefault();
      workerStopped(event.message || 'unknown failure');
    };
  }, () => {});
  worker.postMessage({ type: 'start', wasm: document.getElementById('module-wasm').textContent.trim() });
}

// When the worker stops unexpectedly, a new one takes its place.
function workerStopped(reason) {
  worker.terminate();
  for (const [, request] of waiting) request.reject(new Error(reason));
  waiting.clear();
  startWorker();
  converterEvents.stopped(reason);
}

function fromWorker(data) {
  switch (data.type) {
    case 'progress':
      converterEvents.progress(data);
      break;
    case 'converted':
      converterEvents.converted(data);
      break;
    case 'done':
    case 'cancelled':
      converterEvents.finished(data.type === 'cancelled');
      break;
    case 'output': {
      const request = waiting.get(data.seq);
      waiting.delete(data.seq);
      if (!request) break;
      if (data.failed) request.reject(new Error(data.failed));
      else request.resolve(data.blob);
      break;
    }
    case 'crashed':
      workerStopped(data.message);
      break;
  }
}

// Asks for an output of the listings numbered `ids`: a Blob, or an Error with the message.
function request(kind, ids, extra = {}) {
  const seq = nextSeq++;
  return new Promise((resolve, reject) => {
    waiting.set(seq, { resolve, reject });
    worker.postMessage({ type: 'output', seq, kind, ids, ...extra });
  });
}

function convertListings(jobs) {
  worker.postMessage({ type: 'convert', jobs });
}

function cancelConverting() {
  worker.postMessage({ type: 'cancel' });
}

function forgetListings(ids) {
  if (ids.length && worker) worker.postMessage({ type: 'remove', ids });
}
