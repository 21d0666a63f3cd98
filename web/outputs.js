// SPDX-License-Identifier: GPL-3.0-or-later
// What the worker gathers of the bytes the module hands over as it makes them: an output as
// Blob parts, so that it never stands whole in the page's memory, and the start of a text that
// the page shows.
'use strict';

// The bytes gathered before they become a Blob part.
const outputPiece = 1 << 20;

class OutputParts {
  // `headSize`: how many bytes of the start to keep as bytes too, for the page to show.
  constructor(headSize = 0) {
    this.parts = [];
    this.piece = new Uint8Array(outputPiece);
    this.filled = 0;
    this.size = 0;
    this.head = new TextStart(headSize);
  }

  add(bytes) {
    this.head.add(bytes);
    this.size += bytes.length;
    for (let done = 0; done < bytes.length;) {
      const count = Math.min(outputPiece - this.filled, bytes.length - done);
      this.piece.set(bytes.subarray(done, done + count), this.filled);
      this.filled += count;
      done += count;
      if (this.filled === outputPiece) this.flush();
    }
  }

  flush() {
    if (!this.filled) return;
    this.parts.push(new Blob([this.piece.subarray(0, this.filled)]));
    this.filled = 0;
  }

  // The whole output, as one Blob of `type`.
  blob(type) {
    this.flush();
    this.piece = null;
    return new Blob(this.parts, { type });
  }
}

// The first `limit` bytes of a text and its whole size.
class TextStart {
  constructor(limit) {
    this.bytes = new Uint8Array(limit);
    this.kept = 0;
    this.size = 0;
  }

  add(bytes) {
    const count = Math.min(bytes.length, this.bytes.length - this.kept);
    if (count > 0) this.bytes.set(bytes.subarray(0, count), this.kept);
    this.kept += Math.max(0, count);
    this.size += bytes.length;
  }

  // What the page shows: the bytes kept and the size of the whole.
  shown() {
    return { bytes: this.bytes.slice(0, this.kept), size: this.size };
  }
}
