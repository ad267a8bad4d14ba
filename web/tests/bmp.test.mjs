// The page's BMP reader, run in Node on the worker's own script: every kind
// it reads, what it keeps exactly (indices and colour table) and what it hands
// the library's packing policy as RGBA, what it refuses and why, and a fuzz run
// over cut, mutated and random files that may end only in a picture or a
// BmpError. The same files packed by the page and the tool give the same GRP
// bytes (page.test.mjs).
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { writeBmp } from './bmp_writer.mjs';
import { bmp, i18n } from './load_page_scripts.mjs';

const { bmpPicture, BmpError } = bmp;

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s;
  };
}

function refusal(bytes) {
  try {
    bmpPicture(bytes);
  } catch (e) {
    if (e instanceof BmpError) return e.code;
    throw e;
  }
  return null;
}

const PALETTE = Array.from({ length: 256 }, (_, k) => [(k * 37) & 255, (k * 91) & 255, 255 - k]);

test('palettised BMPs keep their indices and colour table exactly', () => {
  const [width, height] = [13, 7];
  const cases = [
    { what: '1-bit', bits: 1 },
    { what: '4-bit', bits: 4 },
    { what: '8-bit', bits: 8 },
    { what: '8-bit, top-down rows', bits: 8, topDown: true },
    { what: '8-bit, OS/2 header', bits: 8, core: true },
    { what: 'RLE8', bits: 8, rle: true },
  ];
  for (const c of cases) {
    const next = random(c.bits * 7 + (c.rle ? 1 : 0));
    const top = (1 << c.bits) - 1;
    // Runs for RLE to find, noise elsewhere.
    const pixels = Array.from({ length: width * height }, (_, i) => (c.rle ? (i >> 2) : next()) & top);
    const palette = PALETTE.slice(0, top + 1);
    const got = bmpPicture(writeBmp({ width, height, pixels, palette, ...c }));
    assert.equal(got.kind, 'palette', c.what);
    assert.deepEqual([...got.indices], pixels, c.what);
    assert.equal(got.colours, new Set(pixels).size, c.what);
    for (let k = 0; k <= top; k++) assert.deepEqual([...got.palette.subarray(3 * k, 3 * k + 3)], palette[k], `${c.what}: entry ${k}`);
    assert.ok(got.palette.subarray(3 * (top + 1)).every((v) => v === 0), `${c.what}: entries past the table are black`);
  }
});

test('truecolour BMPs go to the packing policy as RGBA, alpha only where a mask names it', () => {
  const [width, height] = [5, 3];
  const next = random(5);
  const colours = Array.from({ length: width * height }, () => [next() & 255, next() & 255, next() & 255, next() & 255]);
  const scale5 = (v) => Math.floor(((v >> 3) * 255 + 15) / 31);
  const cases = [
    { what: '24-bit', bits: 24, want: (p) => [p[0], p[1], p[2], 255] },
    { what: '32-bit, the fourth byte unused', bits: 32, want: (p) => [p[0], p[1], p[2], 255] },
    { what: '32-bit with an alpha mask (V4 header)', bits: 32, alphaMask: true, want: (p) => p },
    { what: '16-bit 5-5-5', bits: 16, want: (p) => [scale5(p[0]), scale5(p[1]), scale5(p[2]), 255] },
  ];
  for (const c of cases) {
    const got = bmpPicture(writeBmp({ width, height, pixels: colours, ...c }));
    assert.equal(got.kind, 'colour', c.what);
    assert.equal(got.rgba, true, c.what);
    assert.deepEqual([...got.pixels], colours.flatMap(c.want), c.what);
  }
});

test('what the reader refuses, and why', () => {
  const good = writeBmp({ width: 4, height: 4, bits: 24, pixels: Array(16).fill([1, 2, 3]) });
  const patched = (at, bytes) => {
    const copy = Buffer.from(good);
    copy.set(bytes, at);
    return copy;
  };
  const cases = [
    ['not a BMP', Buffer.from('PK not a picture'), 'bmp-damaged'],
    ['only the signature', Buffer.from('BM'), 'png-cut'],
    ['a header of 20 bytes', patched(14, [20, 0, 0, 0]), 'bmp-damaged'],
    ['a header longer than the file', patched(14, [0, 1, 0, 0]), 'png-cut'],
    ['no pixels', patched(18, [0, 0, 0, 0]), 'bmp-damaged'],
    ['a negative width', patched(18, [255, 255, 255, 255]), 'bmp-damaged'],
    ['24 bits with RLE8', patched(30, [1]), 'bmp-unsupported'],
    ['pixels cut short', good.subarray(0, good.length - 5), 'png-cut'],
    ['the pixels past the end', patched(10, [0, 0, 1, 0]), 'png-cut'],
    // Refused from the header: nothing of 2^31 pixels is allocated.
    ['65536 x 32768', patched(18, [0, 0, 1, 0, 0, 128, 0, 0]), 'png-too-large'],
  ];
  for (const [what, bytes, code] of cases) assert.equal(refusal(bytes), code, what);
  assert.deepEqual(bmp.bmpPicture(good).pixels.subarray(0, 4), Uint8Array.from([1, 2, 3, 255]));
});

test('fuzz: cut, mutated and random BMPs end in a picture or a BmpError', (t) => {
  const seeds = [
    writeBmp({ width: 9, height: 5, bits: 4, pixels: Array.from({ length: 45 }, (_, i) => i % 16), palette: PALETTE.slice(0, 16) }),
    writeBmp({ width: 9, height: 5, bits: 8, rle: true, pixels: Array.from({ length: 45 }, (_, i) => i >> 3), palette: PALETTE }),
    writeBmp({ width: 7, height: 3, bits: 32, alphaMask: true, pixels: Array(21).fill([9, 8, 7, 6]) }),
    writeBmp({ width: 7, height: 3, bits: 16, pixels: Array(21).fill([200, 100, 50]) }),
    writeBmp({ width: 6, height: 2, bits: 8, core: true, pixels: Array(12).fill(3), palette: PALETTE.slice(0, 4) }),
  ];
  const next = random(2027);
  const outcomes = {};
  let runs = 0;
  const tryOne = (bytes) => {
    runs++;
    try {
      const got = bmpPicture(bytes);
      const size = got.width * got.height;
      assert.equal((got.indices || got.pixels).length, got.indices ? size : 4 * size);
      outcomes.picture = (outcomes.picture || 0) + 1;
    } catch (e) {
      if (!(e instanceof BmpError)) {
        const path = join(tmpdir(), `bmp-fuzz-crash-${runs}.bmp`);
        writeFileSync(path, bytes);
        throw new Error(`run ${runs}: ${e.stack} (input kept in ${path})`);
      }
      outcomes[e.code] = (outcomes[e.code] || 0) + 1;
    }
  };
  for (const seed of seeds) {
    // Every cut.
    for (let n = 0; n < seed.length; n++) tryOne(seed.subarray(0, n));
    // Bytes changed, header ones most.
    for (let k = 0; k < 2000; k++) {
      const bytes = Buffer.from(seed);
      const changes = 1 + (next() % 4);
      for (let c = 0; c < changes; c++) {
        const at = next() % 2 ? next() % Math.min(70, bytes.length) : next() % bytes.length;
        bytes[at] = next() & 255;
      }
      tryOne(bytes);
    }
  }
  // Random bytes behind the signature.
  for (let k = 0; k < 2000; k++) {
    const bytes = Buffer.alloc(2 + (next() % 200));
    for (let i = 0; i < bytes.length; i++) bytes[i] = next() & 255;
    bytes[0] = 0x42;
    bytes[1] = 0x4d;
    tryOne(bytes);
  }
  assert.ok(outcomes.picture > 0 && outcomes['png-cut'] > 0, JSON.stringify(outcomes));
  // Every refusal the reader gives has the page's words in each language.
  for (const code of Object.keys(outcomes).filter((c) => c !== 'picture')) {
    for (const language of ['en', 'ja']) assert.ok(i18n.MESSAGES[language][code], `${code} in ${language}`);
  }
  t.diagnostic(`${runs} BMPs: ${JSON.stringify(outcomes)}`);
});
