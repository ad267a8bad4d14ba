// BMP in the worker, read for packing as the tool reads it: 1-, 2-, 4- and
// 8-bit pictures (also RLE4 and RLE8) keep their indices and colour table;
// 16-, 24- and 32-bit ones (plain or with bit fields) go to the library's
// packing policy as RGBA. Reading trusts nothing: every offset and length is
// checked against the file, and a picture larger than MAX_BMP_PIXELS is
// refused from its header before anything is allocated.
'use strict';

const MAX_BMP_PIXELS = 1 << 26;
const BMP_FILE_HEADER = 14;
const BMP_CORE_HEADER = 12; // OS/2 1.x: 16-bit sizes, 3-byte colours
const BMP_INFO_HEADER = 40;
const BI_RGB = 0;
const BI_RLE8 = 1;
const BI_RLE4 = 2;
const BI_BITFIELDS = 3;
const BI_ALPHABITFIELDS = 6;

// A reason the reader refuses a file; `code` picks the message, `params` fill it.
class BmpError extends Error {
  constructor(code, params = {}) {
    super(code);
    this.code = code;
    this.params = params;
  }
}

function looksLikeBmp(bytes) {
  return bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d;
}

function readBmpHead(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = bytes.length;
  if (length < BMP_FILE_HEADER + 4) throw new BmpError('png-cut');
  const infoSize = view.getUint32(BMP_FILE_HEADER, true);
  if (infoSize !== BMP_CORE_HEADER && infoSize < BMP_INFO_HEADER) throw new BmpError('bmp-damaged');
  if (infoSize > length - BMP_FILE_HEADER) throw new BmpError('png-cut');
  const h = { pixelAt: view.getUint32(10, true), masks: [0, 0, 0, 0], topDown: false, compression: BI_RGB,
    colours: 0, entrySize: 4, tableAt: BMP_FILE_HEADER + infoSize };
  const info = BMP_FILE_HEADER;
  if (infoSize === BMP_CORE_HEADER) {
    h.width = view.getUint16(info + 4, true);
    h.height = view.getUint16(info + 6, true);
    h.bits = view.getUint16(info + 10, true);
    h.entrySize = 3;
    return h;
  }
  const width = view.getInt32(info + 4, true);
  const height = view.getInt32(info + 8, true);
  if (width < 0 || height === -0x80000000) throw new BmpError('bmp-damaged');
  h.width = width;
  h.topDown = height < 0;
  h.height = Math.abs(height);
  h.bits = view.getUint16(info + 14, true);
  h.compression = view.getUint32(info + 16, true);
  h.colours = view.getUint32(info + 32, true);
  if (h.compression === BI_BITFIELDS || h.compression === BI_ALPHABITFIELDS) {
    // Masks follow the header inside it (V4, V5) or right after a 40-byte one;
    // an alpha mask too with ALPHABITFIELDS, or inside a V4 or V5 header.
    const count = h.compression === BI_ALPHABITFIELDS || infoSize >= 56 ? 4 : 3;
    const masksAt = BMP_FILE_HEADER + BMP_INFO_HEADER;
    if (length - masksAt < 4 * count) throw new BmpError('png-cut');
    for (let k = 0; k < count; k++) h.masks[k] = view.getUint32(masksAt + 4 * k, true);
    if (infoSize === BMP_INFO_HEADER) h.tableAt += 4 * count;
  }
  return h;
}

// The colour table as a 768-byte palette; entries past the table stay black,
// and a table that runs into the pixels is cut there, as viewers read it.
function readColourTable(bytes, h) {
  let count = 1 << h.bits;
  if (h.colours !== 0 && h.colours < count) count = h.colours;
  let end = bytes.length;
  if (h.pixelAt > h.tableAt && h.pixelAt < end) end = h.pixelAt;
  if (h.tableAt >= end) throw new BmpError('bmp-damaged');
  count = Math.min(count, Math.floor((end - h.tableAt) / h.entrySize));
  const palette = new Uint8Array(768);
  for (let k = 0; k < count; k++) {
    const q = h.tableAt + h.entrySize * k;
    palette[3 * k] = bytes[q + 2];
    palette[3 * k + 1] = bytes[q + 1];
    palette[3 * k + 2] = bytes[q];
  }
  return palette;
}

// RLE8 and RLE4 as Windows defines them, rows bottom-up; pixels the stream
// never reaches (skipped by a delta, or after an early end) are index 0.
function decodeRle(data, four, width, height, indices) {
  const put = (x, y, v) => {
    if (x < width && y < height) indices[(height - 1 - y) * width + x] = v;
  };
  let x = 0;
  let y = 0;
  let at = 0;
  while (data.length - at >= 2 && y < height) {
    const n = data[at];
    const c = data[at + 1];
    at += 2;
    if (n > 0) {
      for (let k = 0; k < n && x < width; k++, x++) put(x, y, four ? (k % 2 ? c & 15 : c >> 4) : c);
      continue;
    }
    if (c === 0) {
      x = 0;
      y++;
    } else if (c === 1) {
      return;
    } else if (c === 2) {
      if (data.length - at < 2) return;
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {
      // c literal pixels, padded to a 16-bit boundary.
      const used = four ? (c + 1) >> 1 : c;
      const padded = (used + 1) & ~1;
      if (data.length - at < used) throw new BmpError('png-cut');
      for (let k = 0; k < c; k++, x++) {
        const b = data[at + (four ? k >> 1 : k)];
        put(x, y, four ? (k % 2 ? b & 15 : b >> 4) : b);
      }
      at += Math.min(padded, data.length - at);
    }
  }
}

// A colour mask's position and width, for scaling its value to 8 bits as the
// tool does: rounded to the nearest.
function channelOf(mask) {
  if (!mask) return () => 0;
  let shift = 0;
  while (!((mask >>> shift) & 1)) shift++;
  const top = mask >>> shift;
  return (v) => Math.floor((((v & mask) >>> shift) * 255 + Math.floor(top / 2)) / top);
}

// What a GRP picture of this BMP holds, in the two forms pngPicture gives:
// { width, height, indices, palette, colours, kind } for palettised ones,
// { width, height, pixels (RGBA), rgba: true, kind } for the rest.
function bmpPicture(bytes) {
  if (!looksLikeBmp(bytes)) throw new BmpError('bmp-damaged');
  const h = readBmpHead(bytes);
  const { width, height, bits } = h;
  if (width === 0 || height === 0) throw new BmpError('bmp-damaged');
  if (width * height > MAX_BMP_PIXELS) throw new BmpError('png-too-large', { width, height });
  const palettised = bits === 1 || bits === 2 || bits === 4 || bits === 8;
  const rle = (h.compression === BI_RLE8 && bits === 8) || (h.compression === BI_RLE4 && bits === 4);
  const fields = (h.compression === BI_BITFIELDS || h.compression === BI_ALPHABITFIELDS) && (bits === 16 || bits === 32);
  const plain = h.compression === BI_RGB && (palettised || bits === 16 || bits === 24 || bits === 32);
  if (!(rle || fields || plain)) throw new BmpError('bmp-unsupported', { bits, compression: h.compression });
  if (rle && h.topDown) throw new BmpError('bmp-damaged');
  if (h.pixelAt > bytes.length) throw new BmpError('png-cut');
  const data = bytes.subarray(h.pixelAt);
  const count = width * height;
  const stride = Math.ceil((width * bits) / 32) * 4;
  if (palettised) {
    const palette = readColourTable(bytes, h);
    if (!rle && stride * height > data.length) throw new BmpError('png-cut');
    const indices = new Uint8Array(count);
    if (rle) {
      decodeRle(data, bits === 4, width, height, indices);
    } else {
      const top = (1 << bits) - 1;
      for (let y = 0; y < height; y++) {
        const row = (h.topDown ? y : height - 1 - y) * stride;
        for (let x = 0; x < width; x++) {
          const bit = x * bits;
          indices[y * width + x] = (data[row + (bit >> 3)] >> (8 - bits - (bit & 7))) & top;
        }
      }
    }
    const used = new Uint8Array(256);
    for (let i = 0; i < count; i++) used[indices[i]] = 1;
    return { width, height, indices, palette, colours: used.reduce((n, u) => n + u, 0), kind: 'palette' };
  }
  if (stride * height > data.length) throw new BmpError('png-cut');
  // Plain 16-bit is 5-5-5; plain 32-bit is blue, green, red and a byte unused.
  const masks = fields ? h.masks : bits === 16 ? [0x7c00, 0x03e0, 0x001f, 0] : [0xff0000, 0xff00, 0xff, 0];
  const [red, green, blue, alpha] = masks.map(channelOf);
  const pixels = new Uint8Array(count * 4);
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const step = bits >> 3;
  for (let y = 0; y < height; y++) {
    let src = (h.topDown ? y : height - 1 - y) * stride;
    let dst = y * width * 4;
    for (let x = 0; x < width; x++, src += step, dst += 4) {
      if (bits === 24) {
        pixels[dst] = data[src + 2];
        pixels[dst + 1] = data[src + 1];
        pixels[dst + 2] = data[src];
        pixels[dst + 3] = 255;
      } else {
        const v = bits === 16 ? view.getUint16(src, true) : view.getUint32(src, true);
        pixels[dst] = red(v);
        pixels[dst + 1] = green(v);
        pixels[dst + 2] = blue(v);
        // Alpha only where a mask names it (the packing policy judges it); else opaque.
        pixels[dst + 3] = masks[3] ? alpha(v) : 255;
      }
    }
  }
  return { width, height, pixels, rgba: true, kind: 'colour' };
}

if (typeof module === 'object') module.exports = { BmpError, bmpPicture, looksLikeBmp };
