// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own thread: the buttons, the list of listings and what is shown. The core runs in
// a worker made from the source this file carries, so that the page answers while it works.
'use strict';

const byId = (id) => document.getElementById(id);
const controls = {
  load: byId('B_LoadFile'),
  fileInput: byId('fileInput'),
  paste: byId('B_Paste'),
  create: byId('B_Create'),
  cancel: byId('B_Cancel'),
  saveTable: byId('B_SaveTable'),
  copy: byId('B_CopyClip'),
  saveWorkbook: byId('B_SaveWorkbook'),
  saveCsv: byId('B_SaveCsv'),
  listingArea: byId('M_CapOut'),
  logArea: byId('M_Log'),
  tableArea: byId('M_Table'),
};
// The most bytes of a listing shown in its area; the whole listing is always converted.
const shownBytes = 64 << 10;
// A listing that takes more than a moment to convert.
const largeListing = 8 << 20;
// The most charts drawn on the page; a table of more has its charts saved one by one.
const shownCharts = 12;
const windows1252 = new TextDecoder('windows-1252');

// The listings in the order chosen: {key, name, file or bytes, converted: {id, summary, ...}}.
let listings = [];
let selected = null;
let nextKey = 1;
let converting = false;
let worker = null;
let workerReady = null;
let nextSeq = 1;
const waiting = new Map();

function showMessage(text) {
  byId('messageText').textContent = text;
  byId('message').hidden = false;
}
function hideMessage() {
  byId('message').hidden = true;
}
byId('messageClose').addEventListener('click', hideMessage);

function moduleBytes() {
  const text = byId('module-wasm').textContent.trim();
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let k = 0; k < binary.length; ++k) bytes[k] = binary.charCodeAt(k);
  return bytes;
}

// Starts the worker; when it stops unexpectedly, a new one takes its place and the listings
// are converted again by the next Create Table.
function startWorker() {
  const source = new Blob([byId('worker-source').textContent], { type: 'text/javascript' });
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
  const wasm = moduleBytes();
  worker.postMessage({ type: 'start', wasm }, [wasm.buffer]);
}

function workerStopped(reason) {
  worker.terminate();
  for (const listing of listings) listing.converted = null;
  for (const [, request] of waiting) request.reject(new Error(reason));
  waiting.clear();
  endConversion();
  startWorker();
  showMessage('The converter stopped (' + reason + ') and was started again. ' +
    'Click Create Table to convert the listings again.');
  updateState();
  showSelected();
}

function fromWorker(data) {
  switch (data.type) {
    case 'progress':
      showProgress(data);
      break;
    case 'converted': {
      const listing = listings.find((l) => l.key === data.key);
      if (!listing) {
        if (data.id) worker.postMessage({ type: 'remove', ids: [data.id] });
        break;
      }
      if (data.id) {
        listing.converted = { id: data.id, summary: null, table: data.table, log: data.log };
      }
      listing.failure = data.failed || null;
      if (data.failed) showMessage(data.failed);
      renderListings();
      if (listing === selected) showSelected();
      break;
    }
    case 'summary': {
      const listing = listings.find((l) => l.key === data.key);
      if (!listing || !listing.converted) break;
      listing.converted.summary = data.summary;
      if (data.failed) showMessage(data.failed);
      renderListings();
      if (listing === selected) showResults(listing.converted);
      break;
    }
    case 'done':
    case 'cancelled':
      endConversion();
      if (data.type === 'cancelled') {
        progressText('Cancelled');
      }
      updateState();
      break;
    case 'output': {
      const request = waiting.get(data.seq);
      waiting.delete(data.seq);
      if (!request) break;
      if (data.failed) request.reject(new Error(data.failed));
      else request.resolve(data.bytes);
      break;
    }
    case 'crashed':
      workerStopped(data.message);
      break;
  }
}

function request(kind, ids, extra = {}) {
  const seq = nextSeq++;
  return new Promise((resolve, reject) => {
    waiting.set(seq, { resolve, reject });
    worker.postMessage({ type: 'output', seq, kind, ids, ...extra });
  });
}

function baseName(listing) {
  return listing.file ? listing.name.replace(/\.[^.]*$/, '') || listing.name : 'results';
}

function formatBytes(bytes) {
  if (bytes < 1024) return bytes + ' bytes';
  if (bytes < 1 << 20) return (bytes / 1024).toFixed(1) + ' KB';
  return (bytes / (1 << 20)).toFixed(1) + ' MB';
}

function progressText(text) {
  byId('progressText').textContent = text;
}

function showProgress(data) {
  const listing = listings.find((l) => l.key === data.key);
  const bar = byId('progressBar');
  bar.max = Math.max(1, data.total);
  bar.value = data.read;
  const position = listings.indexOf(listing) + 1;
  const of = listings.length > 1 ? ' (' + position + ' of ' + listings.length + ')' : '';
  progressText((listing ? listing.name : '') + of + ': ' + formatBytes(data.read) + ' of ' +
    formatBytes(data.total) + ' read');
}

function endConversion() {
  converting = false;
  controls.cancel.hidden = true;
  clearTimeout(endConversion.timer);
}

// Puts new listings in place of the old ones, as loading a listing does on the desktop.
function replaceListings(added) {
  const ids = listings.filter((l) => l.converted).map((l) => l.converted.id);
  if (ids.length && worker) worker.postMessage({ type: 'remove', ids });
  listings = added;
  selected = listings[0] || null;
  hideMessage();
  byId('progress').hidden = true;
  renderListings();
  showSelected();
  updateState();
}

function loadFiles(files) {
  if (converting) cancelConversion();
  const chosen = Array.from(files);
  if (!chosen.length) return;
  replaceListings(chosen.map((file) => ({ key: nextKey++, name: file.name, file, converted: null })));
}

// Text from the clipboard as Windows-1252 bytes, "?" for what the code page lacks.
const unicodeOf1252 = [];
for (let byte = 0; byte < 256; ++byte) {
  unicodeOf1252[byte] = windows1252.decode(new Uint8Array([byte])).charCodeAt(0);
}
const byteOfUnicode = new Map(unicodeOf1252.map((code, byte) => [code, byte]));
function windows1252Bytes(text) {
  const bytes = new Uint8Array(text.length);
  let length = 0;
  for (const character of text) {
    const byte = byteOfUnicode.get(character.codePointAt(0));
    bytes[length++] = byte === undefined ? 0x3f : byte;
  }
  return bytes.subarray(0, length);
}

function pasteText(text) {
  if (converting) cancelConversion();
  replaceListings([{ key: nextKey++, name: 'results', bytes: windows1252Bytes(text), converted: null }]);
}

async function pasteFromClipboard() {
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch (error) {
    showMessage('The browser did not hand over the clipboard\'s text. Click the capture listing ' +
      'area and press Ctrl+V (⌘V on a Mac) to paste it.');
    controls.listingArea.focus();
    return;
  }
  pasteText(text);
}

async function createTables() {
  if (converting || !listings.length) return;
  hideMessage();
  try {
    await workerReady;
  } catch (error) {
    showMessage('The converter could not start: ' + error.message);
    return;
  }
  const jobs = listings.filter((l) => !l.converted).map((l) => (
    l.file ? { key: l.key, name: l.name, file: l.file } : { key: l.key, name: l.name, bytes: l.bytes }));
  for (const listing of listings) listing.failure = null;
  if (!jobs.length) {
    updateState();
    return;
  }
  converting = true;
  byId('progress').hidden = false;
  byId('progressBar').value = 0;
  progressText('Starting');
  // Cancel shows at once for large listings, for others once the work takes more than a moment.
  const total = jobs.reduce((sum, job) => sum + (job.file ? job.file.size : job.bytes.length), 0);
  endConversion.timer = setTimeout(() => {
    if (converting) controls.cancel.hidden = false;
  }, total > largeListing ? 0 : 300);
  updateState();
  worker.postMessage({ type: 'convert', jobs });
}

function cancelConversion() {
  if (!converting) return;
  worker.postMessage({ type: 'cancel' });
}

function convertedListings() {
  return listings.filter((l) => l.converted);
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function save(kind, name, type, ids, extra) {
  hideMessage();
  try {
    const bytes = await request(kind, ids, extra);
    download(bytes, name, type);
  } catch (error) {
    showMessage(error.message);
  }
}

function saveTable() {
  const done = convertedListings();
  if (done.length === 1 && listings.length === 1) {
    save('table', baseName(done[0]) + '.brs', 'text/tab-separated-values', [done[0].converted.id]);
  } else if (done.length) {
    save('zip', 'tables.zip', 'application/zip', done.map((l) => l.converted.id));
  }
}

function saveNumbers(kind) {
  const done = convertedListings();
  if (!done.length) return;
  const name = done.length === 1 && listings.length === 1 ? baseName(done[0]) : 'estimates';
  const type = kind === 'csv' ? 'text/csv'
    : 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
  save(kind, name + '.' + kind, type, done.map((l) => l.converted.id));
}

async function copyTable() {
  const listing = selected && selected.converted ? selected : null;
  if (!listing) return;
  hideMessage();
  try {
    const text = windows1252.decode(await request('table', [listing.converted.id]));
    try {
      await navigator.clipboard.writeText(text);
    } catch (refused) {
      // The older way, through a selection, where the browser refuses the clipboard's API.
      const area = document.createElement('textarea');
      area.value = text;
      document.body.append(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      if (!copied) throw new Error('The browser did not let the page use the clipboard.');
    }
    progressText('Table copied to the clipboard');
  } catch (error) {
    showMessage(error.message);
  }
}

function renderListings() {
  const section = byId('listingsSection');
  const list = byId('listings');
  section.hidden = listings.length < 2;
  list.replaceChildren();
  listings.forEach((listing, index) => {
    const item = document.createElement('li');
    item.tabIndex = 0;
    item.setAttribute('aria-current', String(listing === selected));
    const name = document.createElement('span');
    name.textContent = listing.name;
    const found = document.createElement('span');
    found.className = 'found';
    found.textContent = describe(listing);
    if (listing.failure) found.classList.add('failed');
    item.append(name, found);
    const button = (label, text, action, disabled) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = text;
      b.setAttribute('aria-label', label + ' ' + listing.name);
      b.disabled = disabled || converting;
      b.addEventListener('click', (event) => {
        event.stopPropagation();
        action();
      });
      item.append(b);
    };
    button('Move up', '↑', () => move(index, -1), index === 0);
    button('Move down', '↓', () => move(index, 1), index === listings.length - 1);
    button('Remove', '×', () => remove(index));
    item.addEventListener('click', () => select(listing));
    item.addEventListener('keydown', (event) => {
      if (event.target !== item) return;
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        select(listing);
      } else if (event.key === 'ArrowUp' && event.altKey) {
        event.preventDefault();
        move(index, -1);
      } else if (event.key === 'ArrowDown' && event.altKey) {
        event.preventDefault();
        move(index, 1);
      }
    });
    list.append(item);
  });
}

function describe(listing) {
  const size = listing.file ? listing.file.size : listing.bytes.length;
  if (listing.failure) return listing.failure;
  if (!listing.converted) return formatBytes(size);
  const summary = listing.converted.summary;
  if (!summary) return formatBytes(size);
  const sections = summary.sectionCount;
  return formatBytes(size) + ': ' + summary.estimateRows + ' estimate row' +
    (summary.estimateRows === 1 ? '' : 's') + ', ' + sections + ' model-selection section' +
    (sections === 1 ? '' : 's');
}

function move(index, step) {
  const to = index + step;
  if (to < 0 || to >= listings.length) return;
  const [listing] = listings.splice(index, 1);
  listings.splice(to, 0, listing);
  renderListings();
  byId('listings').children[to].focus();
}

function remove(index) {
  const [listing] = listings.splice(index, 1);
  if (listing.converted) worker.postMessage({ type: 'remove', ids: [listing.converted.id] });
  if (listing === selected) selected = listings[Math.min(index, listings.length - 1)] || null;
  renderListings();
  showSelected();
  updateState();
}

function select(listing) {
  selected = listing;
  renderListings();
  showSelected();
}

function shownPart(area, note, bytes, total) {
  area.value = windows1252.decode(bytes);
  note.textContent = total > bytes.length
    ? 'Showing the first ' + formatBytes(bytes.length) + ' of ' + formatBytes(total) +
      '; saving and copying take it whole.'
    : '';
}

async function showSelected() {
  const listing = selected;
  const listingNote = byId('M_CapOutNote');
  if (!listing) {
    controls.listingArea.value = '';
    listingNote.textContent = '';
  } else if (listing.file) {
    const total = listing.file.size;
    try {
      const bytes = new Uint8Array(await listing.file.slice(0, shownBytes).arrayBuffer());
      if (listing === selected) shownPart(controls.listingArea, listingNote, bytes, total);
    } catch (error) {
      if (listing === selected) {
        controls.listingArea.value = '';
        listingNote.textContent = '';
        showMessage('cannot read ' + listing.name + ': the file cannot be read');
      }
    }
  } else {
    shownPart(controls.listingArea, listingNote, listing.bytes.subarray(0, shownBytes),
      listing.bytes.length);
  }
  const converted = listing && listing.converted;
  if (converted) {
    shownPart(controls.logArea, byId('M_LogNote'), converted.log.bytes, converted.log.size);
    shownPart(controls.tableArea, byId('M_TableNote'), converted.table.bytes, converted.table.size);
  } else {
    controls.logArea.value = '';
    controls.tableArea.value = '';
    byId('M_LogNote').textContent = '';
    byId('M_TableNote').textContent = '';
  }
  showResults(converted);
  updateState();
}

const columnTitles = ['Model', 'N', 'Standard error', 'Lower 95% confidence', 'Upper 95% confidence',
  'Lower likelihood', 'Upper likelihood'];

function showResults(converted) {
  const results = byId('results');
  const estimates = byId('estimates');
  const charts = byId('charts');
  for (const image of charts.querySelectorAll('img')) URL.revokeObjectURL(image.src);
  estimates.replaceChildren();
  charts.replaceChildren();
  if (!converted || !converted.summary) {
    results.hidden = true;
    return;
  }
  results.hidden = false;
  const summary = converted.summary;
  const bySection = new Map();
  for (const row of summary.rows) {
    if (!bySection.has(row.section)) bySection.set(row.section, []);
    bySection.get(row.section).push(row);
  }
  if (!summary.rows.length) {
    const none = document.createElement('p');
    none.textContent = 'The table holds no estimate rows.';
    estimates.append(none);
  }
  for (const [section, rows] of bySection) {
    const table = document.createElement('table');
    const caption = document.createElement('caption');
    const appropriate = section >= 0 ? summary.sections[section] : '';
    caption.textContent = (section >= 0 ? 'Model selection ' + (section + 1) : 'Estimates') +
      (appropriate ? ': appropriate model ' + appropriate : '');
    table.append(caption);
    const head = table.createTHead().insertRow();
    for (const title of columnTitles) {
      const cell = document.createElement('th');
      cell.scope = 'col';
      cell.textContent = title;
      head.append(cell);
    }
    const body = table.createTBody();
    for (const row of rows) {
      const line = body.insertRow();
      if (row.appropriate) {
        line.className = 'appropriate';
        line.title = 'The appropriate model';
      }
      row.cells.forEach((text, k) => {
        const cell = k === 0 ? document.createElement('th') : document.createElement('td');
        if (k === 0) cell.scope = 'row';
        cell.textContent = text;
        line.append(cell);
      });
    }
    estimates.append(table);
  }
  if (summary.estimateRows > summary.rows.length) {
    const more = document.createElement('p');
    more.className = 'note';
    more.textContent = 'Showing the first ' + summary.rows.length + ' of ' + summary.estimateRows +
      ' estimate rows; the workbook and the CSV file hold them all.';
    estimates.append(more);
  }
  if (summary.charts <= shownCharts) {
    for (let index = 0; index < summary.charts; ++index) showChart(converted, index, charts);
  } else {
    chartChooser(converted, summary.charts, charts);
  }
}

async function showChart(converted, index, into) {
  const figure = document.createElement('figure');
  figure.className = 'chart';
  into.append(figure);
  let svg;
  try {
    svg = await request('svg', [converted.id], { chart: index });
  } catch (error) {
    figure.textContent = error.message;
    return;
  }
  const image = document.createElement('img');
  image.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  image.alt = 'Chart ' + (index + 1) + ' of the estimates: N with its confidence and likelihood intervals';
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  const format = formatChooser('Format of chart ' + (index + 1));
  const saveButton = document.createElement('button');
  saveButton.type = 'button';
  saveButton.textContent = 'Save Chart...';
  saveButton.setAttribute('aria-label', 'Save Chart ' + (index + 1) + '...');
  saveButton.addEventListener('click', async () => {
    hideMessage();
    try {
      await saveChart(converted, index, svg, format.value, image);
    } catch (error) {
      showMessage(error.message);
    }
  });
  buttons.append(saveButton, format);
  const caption = document.createElement('figcaption');
  caption.append(buttons);
  figure.append(image, caption);
}

// For a table of many sections: their charts are not drawn on the page, but each can be saved.
function chartChooser(converted, count, into) {
  const note = document.createElement('p');
  note.className = 'note';
  note.textContent = 'The table has ' + count + ' charts, one per model-selection section; ' +
    'they are not drawn here, but each can be saved.';
  const buttons = document.createElement('div');
  buttons.className = 'buttons';
  const number = document.createElement('input');
  number.type = 'number';
  number.min = 1;
  number.max = count;
  number.value = 1;
  number.setAttribute('aria-label', 'Number of the chart to save');
  const format = formatChooser('Format of the chart');
  const saveButton = document.createElement('button');
  saveButton.type = 'button';
  saveButton.textContent = 'Save Chart...';
  saveButton.addEventListener('click', async () => {
    hideMessage();
    const index = Math.min(count, Math.max(1, Math.round(Number(number.value)) || 1)) - 1;
    try {
      const svg = await request('svg', [converted.id], { chart: index });
      await saveChart(converted, index, svg, format.value);
    } catch (error) {
      showMessage(error.message);
    }
  });
  buttons.append(saveButton, number, format);
  into.append(note, buttons);
}

function formatChooser(label) {
  const format = document.createElement('select');
  format.setAttribute('aria-label', label);
  for (const [value, text] of [['svg', 'SVG'], ['png', 'PNG']]) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    format.append(option);
  }
  return format;
}

async function saveChart(converted, index, svg, format, image) {
  const listing = listings.find((l) => l.converted === converted);
  const name = (listing ? baseName(listing) : 'results') + '-chart-' + (index + 1);
  if (format === 'svg') {
    download(svg, name + '.svg', 'image/svg+xml');
    return;
  }
  let picture = image;
  let url = null;
  if (!picture) {
    url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    picture = new Image();
    picture.src = url;
  }
  try {
    download(await pngOf(picture), name + '.png', 'image/png');
  } finally {
    if (url) URL.revokeObjectURL(url);
  }
}

// The chart at twice its size, as brisel-chart makes its PNG pictures.
async function pngOf(image) {
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth * 2;
  canvas.height = image.naturalHeight * 2;
  const context = canvas.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error('Cannot make the PNG picture: the chart is too large for the browser.');
  return new Uint8Array(await blob.arrayBuffer());
}

function updateState() {
  const any = listings.length > 0;
  const pending = listings.some((l) => !l.converted);
  const done = convertedListings().length > 0;
  controls.create.disabled = converting || !any || !pending;
  controls.saveTable.disabled = converting || !done;
  controls.copy.disabled = converting || !(selected && selected.converted);
  controls.saveWorkbook.disabled = converting || !done;
  controls.saveCsv.disabled = converting || !done;
  controls.load.disabled = false;
  for (const button of byId('listings').querySelectorAll('button')) {
    if (converting) button.disabled = true;
  }
  if (!converting && listings.length) renderListingButtons();
}

function renderListingButtons() {
  const items = byId('listings').children;
  for (let index = 0; index < items.length; ++index) {
    const buttons = items[index].querySelectorAll('button');
    if (buttons.length !== 3) continue;
    buttons[0].disabled = index === 0;
    buttons[1].disabled = index === items.length - 1;
    buttons[2].disabled = false;
  }
}

controls.load.addEventListener('click', () => controls.fileInput.click());
controls.fileInput.addEventListener('change', () => {
  loadFiles(controls.fileInput.files);
  controls.fileInput.value = '';
});
controls.paste.addEventListener('click', pasteFromClipboard);
controls.create.addEventListener('click', createTables);
controls.cancel.addEventListener('click', cancelConversion);
controls.saveTable.addEventListener('click', saveTable);
controls.copy.addEventListener('click', copyTable);
controls.saveWorkbook.addEventListener('click', () => saveNumbers('xlsx'));
controls.saveCsv.addEventListener('click', () => saveNumbers('csv'));
document.addEventListener('paste', (event) => {
  const text = event.clipboardData && event.clipboardData.getData('text/plain');
  if (!text) return;
  event.preventDefault();
  pasteText(text);
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length) loadFiles(event.dataTransfer.files);
});

startWorker();
workerReady.catch((error) => showMessage('The converter could not start: ' + error.message));
updateState();
