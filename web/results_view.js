// SPDX-License-Identifier: GPL-3.0-or-later
// The results of the listing shown: its estimate rows as tables, the appropriate model's rows in
// bold, and its charts, drawn or saved one by one. The rows go onto the page a few at a time,
// between which the page takes clicks and keys; #results carries data-shown="all" once all of
// them stand there.
'use strict';

// The most charts drawn on the page; the charts of a table of more (or of more estimate rows
// than the page shows) are saved one by one.
const shownCharts = 12;
// The rows put on the page at a time.
const rowsAtATime = 40;
const columnTitles = ['Model', 'N', 'Standard error', 'Lower 95% confidence',
  'Upper 95% confidence', 'Lower likelihood', 'Upper likelihood'];
// Each showing of results has its number; a later one stops an earlier one that is not done.
let resultsShown = 0;

// Lets the page lay out and draw what changed, and take what waits (a click, a key), before
// going on.
function nextTurn() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

function estimatesTable(group) {
  const table = document.createElement('table');
  const caption = document.createElement('caption');
  caption.textContent = (group.section >= 0 ? 'Model selection ' + (group.section + 1) : 'Estimates') +
    (group.appropriate ? ': appropriate model ' + group.appropriate : '');
  table.append(caption);
  const head = table.createTHead().insertRow();
  for (const title of columnTitles) {
    const cell = document.createElement('th');
    cell.scope = 'col';
    cell.textContent = title;
    head.append(cell);
  }
  table.createTBody();
  return table;
}

function estimateLine(row) {
  const line = document.createElement('tr');
  if (row.appropriate) {
    line.className = 'appropriate';
    line.title = 'The appropriate model';
  }
  row.cells.forEach((text, k) => {
    const cell = document.createElement(k === 0 ? 'th' : 'td');
    if (k === 0) cell.scope = 'row';
    cell.textContent = text;
    line.append(cell);
  });
  return line;
}

async function showResults(converted) {
  const shown = ++resultsShown;
  const results = document.getElementById('results');
  const estimates = document.getElementById('estimates');
  const charts = document.getElementById('charts');
  for (const image of charts.querySelectorAll('img')) URL.revokeObjectURL(image.src);
  estimates.replaceChildren();
  charts.replaceChildren();
  delete results.dataset.shown;
  if (!converted) {
    results.hidden = true;
    return;
  }
  results.hidden = false;
  const summary = converted.summary;
  let rowsShown = 0;
  if (!summary.groups.length) {
    const none = document.createElement('p');
    none.textContent = 'The table holds no estimate rows.';
    estimates.append(none);
  }
  for (const group of summary.groups) {
    const table = estimatesTable(group);
    estimates.append(table);
    for (let start = 0; start < group.rows.length; start += rowsAtATime) {
      const lines = document.createDocumentFragment();
      for (const row of group.rows.slice(start, start + rowsAtATime)) lines.append(estimateLine(row));
      table.tBodies[0].append(lines);
      await nextTurn();
      if (shown !== resultsShown) return;
    }
    rowsShown += group.rows.length;
  }
  if (summary.estimateRows > rowsShown) {
    const more = document.createElement('p');
    more.className = 'note';
    more.textContent = 'Showing the first ' + rowsShown + ' of ' + summary.estimateRows +
      ' estimate rows; the workbook and the CSV file hold them all.';
    estimates.append(more);
  }
  if (summary.chartsKept && summary.charts <= shownCharts) {
    for (let index = 0; index < summary.charts; ++index) {
      await showChart(converted, index, charts);
      if (shown !== resultsShown) return;
    }
  } else {
    chartChooser(converted, summary, charts);
  }
  results.dataset.shown = 'all';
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
  image.src = URL.createObjectURL(svg);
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

// For a table of many sections or rows: its charts are not drawn on the page, but each can be
// saved.
function chartChooser(converted, summary, into) {
  const count = summary.charts;
  const note = document.createElement('p');
  note.className = 'note';
  note.textContent = count > shownCharts
    ? 'The table has ' + count + ' charts, one per model-selection section; ' +
      'they are not drawn here, but each can be saved.'
    : 'The table has more estimate rows than the page shows, so its ' +
      (count === 1 ? 'chart is' : count + ' charts are') + ' not drawn here, but can be saved.';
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
    download(svg, name + '.svg');
    return;
  }
  let picture = image;
  let url = null;
  if (!picture) {
    url = URL.createObjectURL(svg);
    picture = new Image();
    picture.src = url;
  }
  try {
    download(await pngOf(picture), name + '.png');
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
  return blob;
}
