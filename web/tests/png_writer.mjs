// PNG files for the tests, written independently of the page's own writer:
// any colour type and bit depth up to 8, optionally interlaced, with the
// rows' filter types cycling through all five so that every one is read.
import { deflateSync } from 'node:zlib';

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const ADAM7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

function crc32(bytes) {
  let c = -1;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ -1) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows of packed samples, each filtered with the type its number picks.
function filterRows(rows, bpp) {
  const out = [];
  let previous = null;
  rows.forEach((row, y) => {
    const type = y % 5;
    const line = Buffer.alloc(row.length + 1);
    line[0] = type;
    for (let i = 0; i < row.length; i++) {
      const a = i >= bpp ? row[i - bpp] : 0;
      const b = previous ? previous[i] : 0;
      const c = previous && i >= bpp ? previous[i - bpp] : 0;
      const predict = [0, a, b, (a + b) >> 1, paeth(a, b, c)][type];
      line[i + 1] = (row[i] - predict) & 255;
    }
    out.push(line);
    previous = row;
  });
  return out;
}

function packRow(samples, channels, bitDepth) {
  if (bitDepth === 8) return Buffer.from(samples);
  const row = Buffer.alloc(Math.ceil((samples.length * bitDepth) / 8));
  samples.forEach((v, i) => {
    const bit = i * bitDepth;
    row[bit >> 3] |= v << (8 - bitDepth - (bit & 7));
  });
  return row;
}

// samples: width * height * channels values, top row first.
export function writePng({ width, height, colorType, bitDepth = 8, samples, palette = null, interlace = false,
  extraChunks = [] }) {
  const channels = CHANNELS[colorType];
  const bpp = Math.max(1, (channels * bitDepth) >> 3);
  const passes = interlace ? ADAM7 : [[0, 0, 1, 1]];
  const lines = [];
  for (const [x0, y0, dx, dy] of passes) {
    const rows = [];
    for (let y = y0; y < height; y += dy) {
      const values = [];
      for (let x = x0; x < width; x += dx) {
        for (let c = 0; c < channels; c++) values.push(samples[(y * width + x) * channels + c]);
      }
      if (values.length) rows.push(packRow(values, channels, bitDepth));
    }
    lines.push(...filterRows(rows, bpp));
  }
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0);
  head.writeUInt32BE(height, 4);
  head.set([bitDepth, colorType, 0, 0, interlace ? 1 : 0], 8);
  const parts = [Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', head)];
  if (palette) parts.push(chunk('PLTE', palette));
  for (const [type, data] of extraChunks) parts.push(chunk(type, data));
  const data = deflateSync(Buffer.concat(lines));
  // Two IDAT chunks: a reader must join them.
  const half = data.length >> 1;
  parts.push(chunk('IDAT', data.subarray(0, half)), chunk('IDAT', data.subarray(half)), chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}
