// SPDX-License-Identifier: GPL-3.0-or-later
// The listings loaded, in the order the outputs take them: each {key, name, source (a File, or
// the Blob of a pasted text), pasted, converted: {id, table, log, summary} once converted,
// failure}, and their list on the page, where they are chosen, moved and removed.
'use strict';

let listings = [];
let selected = null;
let nextKey = 1;

function convertedListings() {
  return listings.filter((l) => l.converted);
}

function baseName(listing) {
  return listing.pasted ? 'results' : listing.name.replace(/\.[^.]*$/, '') || listing.name;
}

function renderListings() {
  const section = document.getElementById('listingsSection');
  const list = document.getElementById('listings');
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
  const size = listing.source.size;
  if (listing.failure) return listing.failure;
  if (!listing.converted) return formatBytes(size);
  const { estimateRows, sectionCount } = listing.converted.summary;
  return formatBytes(size) + ': ' + estimateRows + ' estimate row' +
    (estimateRows === 1 ? '' : 's') + ', ' + sectionCount + ' model-selection section' +
    (sectionCount === 1 ? '' : 's');
}

function move(index, step) {
  const to = index + step;
  if (to < 0 || to >= listings.length) return;
  const [listing] = listings.splice(index, 1);
  listings.splice(to, 0, listing);
  renderListings();
  document.getElementById('listings').children[to].focus();
}

function remove(index) {
  const [listing] = listings.splice(index, 1);
  if (listing.converted) forgetListings([listing.converted.id]);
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

function renderListingButtons() {
  const items = document.getElementById('listings').children;
  for (let index = 0; index < items.length; ++index) {
    const buttons = items[index].querySelectorAll('button');
    if (buttons.length !== 3) continue;
    buttons[0].disabled = index === 0;
    buttons[1].disabled = index === items.length - 1;
    buttons[2].disabled = false;
  }
}
