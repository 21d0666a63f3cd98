// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of the module's file system whose files keep their bytes in Blobs, which the browser
// holds outside the page's memory (and on disk when they are large), for the temporary files of
// the workbook and the .zip: a file is written into a small buffer that becomes a Blob each time
// it fills, and read back a window at a time with FileReaderSync, which a worker may use.
'use strict';

// The bytes a file gathers before they become a Blob, and the window that reads read ahead.
const blobFilePiece = 1 << 20;

class BlobFile {
  constructor() {
    this.parts = [];
    this.partsSize = 0;
    this.tail = new Uint8Array(4096);
    this.tailSize = 0;
    this.whole = null;
    this.window = null;
    this.windowStart = 0;
  }

  get size() {
    return this.partsSize + this.tailSize;
  }

  partsBlob() {
    if (!this.whole) this.whole = new Blob(this.parts);
    return this.whole;
  }

  replaceParts(parts) {
    this.parts = parts;
    this.whole = null;
    this.window = null;
  }

  // Puts the tail into a Blob of its own.
  flushTail() {
    if (!this.tailSize) return;
    this.replaceParts([...this.parts, new Blob([this.tail.subarray(0, this.tailSize)])]);
    this.partsSize += this.tailSize;
    this.tailSize = 0;
  }

  // Writes `bytes` at `position`, which may lie in the bytes that are Blobs already (a zip's
  // header written again once its sizes are known).
  write(bytes, position) {
    let written = 0;
    if (position < this.partsSize) {
      const inParts = Math.min(bytes.length, this.partsSize - position);
      const before = this.partsBlob();
      this.replaceParts([before.slice(0, position), new Blob([bytes.subarray(0, inParts)]),
        before.slice(position + inParts)]);
      written = inParts;
    }
    while (written < bytes.length) {
      const at = position + written - this.partsSize;
      if (at >= blobFilePiece) {
        // Written past the end: the bytes between are zero.
        this.growTail(blobFilePiece);
        this.tailSize = blobFilePiece;
        this.flushTail();
        continue;
      }
      const room = blobFilePiece - at;
      const count = Math.min(room, bytes.length - written);
      this.growTail(at + count);
      this.tail.set(bytes.subarray(written, written + count), at);
      this.tailSize = Math.max(this.tailSize, at + count);
      written += count;
      if (this.tailSize === blobFilePiece) this.flushTail();
    }
    return bytes.length;
  }

  // Makes room in the tail for `size` bytes, those past its end zero.
  growTail(size) {
    if (size > this.tail.length) {
      const grown = new Uint8Array(Math.min(blobFilePiece, Math.max(size, this.tail.length * 2)));
      grown.set(this.tail.subarray(0, this.tailSize));
      this.tail = grown;
    }
    if (size > this.tailSize) this.tail.fill(0, this.tailSize, size);
  }

  read(target, position) {
    const count = Math.max(0, Math.min(target.length, this.size - position));
    let done = 0;
    while (done < count) {
      const at = position + done;
      if (at >= this.partsSize) {
        const from = at - this.partsSize;
        const piece = this.tail.subarray(from, from + count - done);
        target.set(piece, done);
        done += piece.length;
        continue;
      }
      if (!this.window || at < this.windowStart || at >= this.windowStart + this.window.length) {
        const end = Math.min(this.partsSize, at + Math.max(blobFilePiece, count - done));
        this.readWindow(at, end);
      }
      const from = at - this.windowStart;
      const piece = this.window.subarray(from, Math.min(this.window.length, from + count - done));
      target.set(piece, done);
      done += piece.length;
    }
    return count;
  }

  // Reads the bytes from `start` to `end` into the window. They come as a string of one
  // character a byte, which the worker's heap takes back soon after, where an ArrayBuffer read
  // so would stay until the collector's far later turn, and many of them add up.
  readWindow(start, end) {
    const text = new FileReaderSync().readAsBinaryString(this.partsBlob().slice(start, end));
    if (!this.window || this.window.length < text.length) this.window = new Uint8Array(blobFilePiece);
    for (let k = 0; k < text.length; ++k) this.window[k] = text.charCodeAt(k);
    this.window = this.window.subarray(0, text.length);
    this.windowStart = start;
  }

  truncate(size) {
    if (size >= this.size) {
      if (size > this.size) this.write(new Uint8Array(size - this.size), this.size);
      return;
    }
    if (size <= this.partsSize) {
      this.replaceParts(size ? [this.partsBlob().slice(0, size)] : []);
      this.partsSize = size;
      this.tailSize = 0;
    } else {
      this.tailSize = size - this.partsSize;
    }
    this.window = null;
  }
}

// The file system type to mount: its folders are the module's own in-memory folders, its files
// BlobFiles.
function blobFileSystem(FS) {
  const memory = FS.filesystems.MEMFS;
  const fileNodeOps = {
    getattr: (node) => {
      node.usedBytes = node.contents.size;
      return memory.node_ops.getattr(node);
    },
    setattr: (node, attributes) => {
      if (attributes.mode !== undefined) node.mode = attributes.mode;
      if (attributes.timestamp !== undefined) node.timestamp = attributes.timestamp;
      if (attributes.size !== undefined) node.contents.truncate(attributes.size);
    },
  };
  const fileStreamOps = {
    llseek: (stream, offset, whence) => {
      let position = offset;
      if (whence === 1) position += stream.position;
      else if (whence === 2) position += stream.node.contents.size;
      if (position < 0) throw new FS.ErrnoError(28);
      return position;
    },
    read: (stream, buffer, offset, length, position) =>
      stream.node.contents.read(buffer.subarray(offset, offset + length), position),
    write: (stream, buffer, offset, length, position) => {
      stream.node.timestamp = Date.now();
      return stream.node.contents.write(buffer.subarray(offset, offset + length), position);
    },
  };
  const system = {
    mount: () => system.createNode(null, '/', 0o40000 | 0o777, 0),
    createNode: (parent, name, mode, dev) => {
      const node = memory.createNode(parent, name, mode, dev);
      if (FS.isDir(node.mode)) {
        node.node_ops = { ...node.node_ops, mknod: system.createNode };
      } else if (FS.isFile(node.mode)) {
        node.node_ops = fileNodeOps;
        node.stream_ops = fileStreamOps;
        node.contents = new BlobFile();
      }
      return node;
    },
  };
  return system;
}

// Mounts a folder of BlobFiles at `folder` and makes it the module's temporary folder.
function useBlobFiles(core, folder) {
  core.FS.mkdir(folder);
  core.FS.mount(blobFileSystem(core.FS), {}, folder);
  const size = core.lengthBytesUTF8(folder) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(folder, at, size);
  core._brisel_temporary_folder(at);
  core._free(at);
}
