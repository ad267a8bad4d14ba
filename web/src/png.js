// PNG in the worker: writing a palettised picture (colour type 3, 8 bits,
// every palette entry, zlib by fflate), and reading one back for packing:
// every colour type and bit depth up to 8, interlaced or not. Reading trusts
// nothing: each length is checked against what remains, the pixel data is
// inflated into a buffer of exactly the size the header asks for, and a
// picture larger than MAX_PNG_PIXELS is refused before anything is allocated.
'use strict';

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const MAX_PNG_PIXELS = 1 << 26;

// A reason the reader refuses a file; `code` picks the message, `params` fill it.
class PngError extends Error {
  constructor(code, params = {}) {
    super(code);
    this.code = code;
    this.params = params;
  }
}

const CRC_TABLE = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();

function crc32(bytes, start, end) {
  let c = -1;
  for (let i = start; i < end; i++) c = CRC_TABLE[(c ^ bytes[i]) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function asciiBytes(text) {
  return Uint8Array.from(text, (ch) => ch.charCodeAt(0));
}

function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  chunk.set(asciiBytes(type), 4);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, crc32(chunk, 4, 8 + data.length));
  return chunk;
}

// A PNG of width x height palette indices (top row first) with all 256
// entries of the 768-byte palette, so that packing it again gives the same
// picture and palette.
function encodePalettePng(width, height, indices, palette) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 3, 0, 0, 0], 8);
  const raw = new Uint8Array((width + 1) * height);
  for (let y = 0; y < height; y++) {
    // Filter 0 for every row: the advice for palettised pictures.
    raw.set(indices.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
  }
  const parts = [Uint8Array.from(PNG_SIGNATURE), pngChunk('IHDR', header), pngChunk('PLTE', palette),
    pngChunk('IDAT', fflate.zlibSync(raw, { level: 6 })), pngChunk('IEND', new Uint8Array(0))];
  const png = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    png.set(p, at);
    at += p.length;
  }
  return png;
}

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const DEPTHS = { 0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16] };
// Adam7: x start, y start, x step, y step of each pass.
const ADAM7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

// The chunks that matter for the pixels: { width, height, colorType,
// bitDepth, interlace, palette (PLTE bytes or null), transparency (tRNS
// bytes or null), idat (joined) }.
function readPngChunks(bytes) {
  if (bytes.length < 8 || PNG_SIGNATURE.some((b, i) => bytes[i] !== b)) throw new PngError('png-signature');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8;
  let head = null;
  let palette = null;
  let transparency = null;
  const idat = [];
  let idatLength = 0;
  let ended = false;
  while (!ended) {
    if (bytes.length - at < 12) throw new PngError('png-cut');
    const length = view.getUint32(at);
    if (length > bytes.length - at - 12) throw new PngError('png-cut');
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const dataStart = at + 8;
    if (view.getUint32(dataStart + length) !== crc32(bytes, at + 4, dataStart + length)) {
      throw new PngError('png-crc', { chunk: type });
    }
    const data = bytes.subarray(dataStart, dataStart + length);
    if (head === null && type !== 'IHDR') throw new PngError('png-damaged');
    switch (type) {
      case 'IHDR': {
        if (head !== null || length !== 13) throw new PngError('png-damaged');
        const d = new DataView(data.buffer, data.byteOffset, 13);
        head = { width: d.getUint32(0), height: d.getUint32(4), bitDepth: data[8], colorType: data[9],
          compression: data[10], filter: data[11], interlace: data[12] };
        break;
      }
      case 'PLTE':
        if (length % 3 !== 0 || length === 0 || length > 768 || palette !== null) throw new PngError('png-damaged');
        palette = data;
        break;
      case 'tRNS':
        if (transparency !== null) throw new PngError('png-damaged');
        transparency = data;
        break;
      case 'IDAT':
        idat.push(data);
        idatLength += length;
        break;
      case 'IEND':
        ended = true;
        break;
      default:
        // A critical chunk we do not know changes what the pixels mean.
        if ((bytes[at + 4] & 0x20) === 0) throw new PngError('png-unknown-chunk', { chunk: type });
    }
    at = dataStart + length + 4;
  }
  const { width, height, bitDepth, colorType, compression, filter, interlace } = head;
  if (!(colorType in CHANNELS) || !DEPTHS[colorType].includes(bitDepth) || compression !== 0 || filter !== 0 ||
      interlace > 1 || width === 0 || height === 0 || width > 0x7fffffff || height > 0x7fffffff) {
    throw new PngError('png-damaged');
  }
  if (bitDepth === 16) throw new PngError('png-16bit');
  if (width * height > MAX_PNG_PIXELS) throw new PngError('png-too-large', { width, height });
  if (colorType === 3 && palette === null) throw new PngError('png-damaged');
  if (transparency !== null && (colorType === 4 || colorType === 6 ||
      transparency.length !== { 0: 2, 2: 6 }[colorType] && !(colorType === 3 && transparency.length <= 256))) {
    throw new PngError('png-damaged');
  }
  if (idat.length === 0) throw new PngError('png-cut');
  const joined = new Uint8Array(idatLength);
  let o = 0;
  for (const part of idat) {
    joined.set(part, o);
    o += part.length;
  }
  return { width, height, bitDepth, colorType, interlace, palette, transparency, idat: joined };
}

function passSizes(png) {
  const passes = png.interlace ? ADAM7 : [[0, 0, 1, 1]];
  return passes.map(([x0, y0, dx, dy]) => {
    const w = png.width > x0 ? Math.ceil((png.width - x0) / dx) : 0;
    const h = png.height > y0 ? Math.ceil((png.height - y0) / dy) : 0;
    return { x0, y0, dx, dy, w, h };
  });
}

function unfilter(raw, at, rows, rowBytes, bpp) {
  let previous = null;
  for (let y = 0; y < rows; y++) {
    const type = raw[at];
    const row = raw.subarray(at + 1, at + 1 + rowBytes);
    if (type > 4) throw new PngError('png-damaged');
    for (let i = 0; i < rowBytes; i++) {
      const a = i >= bpp ? row[i - bpp] : 0;
      const b = previous ? previous[i] : 0;
      const c = previous && i >= bpp ? previous[i - bpp] : 0;
      let add = 0;
      if (type === 1) add = a;
      else if (type === 2) add = b;
      else if (type === 3) add = (a + b) >> 1;
      else if (type === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (row[i] + add) & 255;
    }
    previous = row;
    at += rowBytes + 1;
  }
  return at;
}

// The samples of every pixel, top row first: one per channel, each 0..2^bitDepth-1.
function decodePngSamples(png) {
  const channels = CHANNELS[png.colorType];
  const bitsPerPixel = channels * png.bitDepth;
  const bpp = Math.max(1, bitsPerPixel >> 3);
  const passes = passSizes(png);
  let expected = 0;
  for (const p of passes) if (p.w && p.h) expected += p.h * (1 + Math.ceil((p.w * bitsPerPixel) / 8));
  let raw;
  try {
    raw = fflate.unzlibSync(png.idat, { out: new Uint8Array(expected) });
  } catch (e) {
    throw new PngError('png-damaged');
  }
  if (raw.length < expected) throw new PngError('png-cut');
  const samples = new Uint8Array(png.width * png.height * channels);
  let at = 0;
  for (const p of passes) {
    if (!p.w || !p.h) continue;
    const rowBytes = Math.ceil((p.w * bitsPerPixel) / 8);
    const start = at;
    at = unfilter(raw, at, p.h, rowBytes, bpp);
    for (let y = 0; y < p.h; y++) {
      const row = start + y * (rowBytes + 1) + 1;
      const outRow = (p.y0 + y * p.dy) * png.width;
      for (let x = 0; x < p.w; x++) {
        const out = (outRow + p.x0 + x * p.dx) * channels;
        if (png.bitDepth === 8) {
          for (let c = 0; c < channels; c++) samples[out + c] = raw[row + x * channels + c];
        } else {
          const bit = x * png.bitDepth;
          samples[out] = (raw[row + (bit >> 3)] >> (8 - png.bitDepth - (bit & 7))) & ((1 << png.bitDepth) - 1);
        }
      }
    }
  }
  return samples;
}

// What a GRP picture of this PNG holds, in one of two forms. Palettised and
// grey PNGs without transparency keep their indices (grey levels) exactly:
// { width, height, indices, palette (768 bytes), colours, kind }. Every other
// PNG is given as truecolour for the library's packing policy to judge:
// { width, height, pixels (RGB or RGBA bytes), rgba, kind }.
function pngPicture(bytes) {
  const png = readPngChunks(bytes);
  const samples = decodePngSamples(png);
  const { width, height, colorType, bitDepth } = png;
  const count = width * height;
  const kind = colorType === 3 ? 'palette' : colorType === 0 || colorType === 4 ? 'grey' : 'colour';
  const palette = new Uint8Array(768);
  const key = png.transparency;
  if (colorType === 3 || colorType === 0) {
    if (colorType === 3) {
      palette.set(png.palette);
    } else {
      const top = (1 << bitDepth) - 1;
      for (let i = 0; i <= top; i++) palette.fill(Math.round((i * 255) / top), 3 * i, 3 * i + 3);
    }
    // Alpha of each index: from tRNS, 255 where it says nothing.
    const alpha = new Uint8Array(256).fill(255);
    if (key && colorType === 3) alpha.set(key);
    if (key && colorType === 0) {
      const grey = ((key[0] << 8) | key[1]);
      if (grey < 256) alpha[grey] = 0;
    }
    const used = new Uint8Array(256);
    let translucent = false;
    for (let i = 0; i < count; i++) used[samples[i]] = 1;
    for (let k = 0; k < 256; k++) if (used[k] && alpha[k] !== 255) translucent = true;
    if (!translucent) {
      return { width, height, indices: samples, palette, colours: used.reduce((n, u) => n + u, 0), kind };
    }
    const pixels = new Uint8Array(count * 4);
    for (let i = 0, o = 0; i < count; i++, o += 4) {
      const k = samples[i];
      pixels[o] = palette[3 * k];
      pixels[o + 1] = palette[3 * k + 1];
      pixels[o + 2] = palette[3 * k + 2];
      pixels[o + 3] = alpha[k];
    }
    return { width, height, pixels, rgba: true, kind };
  }
  if (colorType === 2 && !key) return { width, height, pixels: samples, rgba: false, kind };
  const pixels = new Uint8Array(count * 4);
  const channels = CHANNELS[colorType];
  const keyRgb = key ? [key[1] | (key[0] << 8), key[3] | (key[2] << 8), key[5] | (key[4] << 8)] : null;
  for (let i = 0, s = 0, o = 0; i < count; i++, s += channels, o += 4) {
    if (colorType === 4) {
      pixels.fill(samples[s], o, o + 3);
      pixels[o + 3] = samples[s + 1];
    } else {
      pixels[o] = samples[s];
      pixels[o + 1] = samples[s + 1];
      pixels[o + 2] = samples[s + 2];
      pixels[o + 3] = colorType === 6 ? samples[s + 3]
        : samples[s] === keyRgb[0] && samples[s + 1] === keyRgb[1] && samples[s + 2] === keyRgb[2] ? 0 : 255;
    }
  }
  return { width, height, pixels, rgba: true, kind };
}

if (typeof module === 'object') {
  module.exports = { PngError, encodePalettePng, pngPicture, readPngChunks, decodePngSamples, crc32 };
}
