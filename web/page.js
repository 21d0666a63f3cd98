// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own thread: the buttons, the three text areas and the messages, over the listings
// (listing_list.js), the converter (converter.js) and the results (results_view.js).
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
// The most bytes of a listing, a log and a table shown in their areas, which the browser lays out
// whole, in one go: more would keep the page from answering for longer than a moment. The whole
// listing is always converted, and saves and copies take the whole table.
const shownBytes = 16 << 10;
// A listing that takes more than a moment to convert.
const largeListing = 8 << 20;
let converting = false;
let cancelTimer = null;

function showMessage(text) {
  byId('messageText').textContent = text;
  byId('message').hidden = false;
}
function hideMessage() {
  byId('message').hidden = true;
}
byId('messageClose').addEventListener('click', hideMessage);

function progressText(text) {
  byId('progressText').textContent = text;
}

converterEvents.progress = (data) => {
  const listing = listings.find((l) => l.key === data.key);
  const bar = byId('progressBar');
  bar.max = Math.max(1, data.total);
  bar.value = data.read;
  const position = listings.indexOf(listing) + 1;
  const of = listings.length > 1 ? ' (' + position + ' of ' + listings.length + ')' : '';
  progressText((listing ? listing.name : '') + of + ': ' + formatBytes(data.read) + ' of ' +
    formatBytes(data.total) + ' read');
};

converterEvents.converted = (data) => {
  const listing = listings.find((l) => l.key === data.key);
  if (!listing) {
    if (data.id) forgetListings([data.id]);
    return;
  }
  if (data.id) {
    listing.converted = { id: data.id, table: data.table, log: data.log, summary: data.summary };
  }
  listing.failure = data.failed || null;
  if (data.failed) showMessage(data.failed);
  renderListings();
  if (listing === selected) showSelected();
};

converterEvents.finished = (cancelled) => {
  endConversion();
  if (cancelled) progressText('Cancelled');
  updateState();
};

converterEvents.stopped = (reason) => {
  for (const listing of listings) listing.converted = null;
  endConversion();
  showMessage('The converter stopped (' + reason + ') and was started again. ' +
    'Click Create Table to convert the listings again.');
  renderListings();
  showSelected();
};

function endConversion() {
  converting = false;
  controls.cancel.hidden = true;
  clearTimeout(cancelTimer);
}

// Puts new listings in place of the old ones, as loading a listing does on the desktop.
function replaceListings(added) {
  forgetListings(convertedListings().map((l) => l.converted.id));
  listings = added;
  selected = listings[0] || null;
  hideMessage();
  byId('progress').hidden = true;
  renderListings();
  showSelected();
}

function loadFiles(files) {
  if (converting) cancelConversion();
  const chosen = Array.from(files);
  if (!chosen.length) return;
  replaceListings(chosen.map((file) => ({
    key: nextKey++, name: file.name, source: file, pasted: false, converted: null,
  })));
}

function pasteText(text) {
  if (converting) cancelConversion();
  const source = new Blob([windows1252Bytes(text)]);
  replaceListings([{ key: nextKey++, name: 'results', source, pasted: true, converted: null }]);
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
    { key: l.key, name: l.name, source: l.source, pasted: l.pasted }));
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
  const total = jobs.reduce((sum, job) => sum + job.source.size, 0);
  cancelTimer = setTimeout(() => {
    if (converting) controls.cancel.hidden = false;
  }, total > largeListing ? 0 : 300);
  updateState();
  convertListings(jobs);
}

function cancelConversion() {
  if (converting) cancelConverting();
}

// Saves `blob` as `name` through the browser's downloads.
function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function save(kind, name, ids) {
  hideMessage();
  try {
    download(await request(kind, ids), name);
  } catch (error) {
    showMessage(error.message);
  }
}

function saveTable() {
  const done = convertedListings();
  if (done.length === 1 && listings.length === 1) {
    save('table', baseName(done[0]) + '.brs', [done[0].converted.id]);
  } else if (done.length) {
    save('zip', 'tables.zip', done.map((l) => l.converted.id));
  }
}

function saveNumbers(kind) {
  const done = convertedListings();
  if (!done.length) return;
  const name = done.length === 1 && listings.length === 1 ? baseName(done[0]) : 'estimates';
  save(kind, name + '.' + kind, done.map((l) => l.converted.id));
}

async function copyTable() {
  const listing = selected && selected.converted ? selected : null;
  if (!listing) return;
  hideMessage();
  try {
    const table = await request('table', [listing.converted.id]);
    const text = windows1252.decode(await table.arrayBuffer());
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
  } else {
    try {
      const bytes = new Uint8Array(await listing.source.slice(0, shownBytes).arrayBuffer());
      if (listing === selected) shownPart(controls.listingArea, listingNote, bytes, listing.source.size);
    } catch (error) {
      if (listing === selected) {
        controls.listingArea.value = '';
        listingNote.textContent = '';
        showMessage('cannot read ' + listing.name + ': the file cannot be read');
      }
    }
  }
  if (listing !== selected) return;
  const converted = listing && listing.converted;
  if (converted) {
    // Each area is laid out in a turn of its own.
    await nextTurn();
    if (listing !== selected) return;
    shownPart(controls.logArea, byId('M_LogNote'), converted.log.bytes, converted.log.size);
    await nextTurn();
    if (listing !== selected) return;
    shownPart(controls.tableArea, byId('M_TableNote'), converted.table.bytes, converted.table.size);
  } else {
    controls.logArea.value = '';
    controls.tableArea.value = '';
    byId('M_LogNote').textContent = '';
    byId('M_TableNote').textContent = '';
  }
  updateState();
  showResults(converted);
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
