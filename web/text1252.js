// SPDX-License-Identifier: GPL-3.0-or-later
// Listings, tables and logs are Windows-1252 bytes: shown as their characters, and pasted text
// turned back into such bytes.
'use strict';

const windows1252 = new TextDecoder('windows-1252');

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

function formatBytes(bytes) {
  if (bytes < 1024) return bytes + ' bytes';
  if (bytes < 1 << 20) return (bytes / 1024).toFixed(1) + ' KB';
  return (bytes / (1 << 20)).toFixed(1) + ' MB';
}
