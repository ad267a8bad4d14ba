// The page's PNG reader and writer, run in Node on the worker's own script:
// every colour type and bit depth it reads, interlaced or not, what it keeps
// exactly and what it hands the library's packing policy as truecolour, what it
// refuses and why, and a mutation fuzz run that may end only in a picture or a PngError.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { deflateSync } from 'node:zlib';

import { png } from './load_page_scripts.mjs';
import { writePng } from './png_writer.mjs';

const { pngPicture, encodePalettePng, PngError, crc32 } = png;

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s;
  };
}

function samplesOf(count, top, seed) {
  const next = random(seed);
  return Array.from({ length: count }, () => next() % (top + 1));
}

function refusal(bytes) {
  try {
    pngPicture(bytes);
  } catch (e) {
    if (e instanceof PngError) return e;
    throw e;
  }
  return null;
}

test('palettised and grey PNGs keep their indices exactly', () => {
  for (const colorType of [3, 0]) {
    for (const bitDepth of [1, 2, 4, 8]) {
      for (const interlace of [false, true]) {
        const [width, height] = [13, 7];
        const top = (1 << bitDepth) - 1;
        const samples = samplesOf(width * height, top, bitDepth * 31 + colorType);
        const palette = colorType === 3 ? Buffer.from(Array.from({ length: 3 * (top + 1) }, (_, i) => (i * 37) & 255)) : null;
        const file = writePng({ width, height, colorType, bitDepth, samples, palette, interlace });
        const got = pngPicture(file);
        const what = `type ${colorType}, ${bitDepth} bits, interlace ${interlace}`;
        assert.deepEqual([...got.indices], samples, what);
        assert.equal(got.kind, colorType === 3 ? 'palette' : 'grey');
        assert.equal(got.palette.length, 768);
        for (let i = 0; i <= top; i++) {
          const want = colorType === 3 ? [...palette.subarray(3 * i, 3 * i + 3)] : Array(3).fill(Math.round((i * 255) / top));
          assert.deepEqual([...got.palette.subarray(3 * i, 3 * i + 3)], want, `${what}, entry ${i}`);
        }
        assert.ok(got.palette.subarray(3 * (top + 1)).every((v) => v === 0), `${what}: unused entries are 0`);
      }
    }
  }
});

test('colour PNGs, and any with transparency, go to the library as their exact samples', () => {
  const picks = samplesOf(40 * 19 * 4, 255, 5);
  const cases = [
    { what: 'RGB', colorType: 2, samples: picks.slice(0, 40 * 19 * 3), rgba: false, want: (i) => picks.slice(3 * i, 3 * i + 3) },
    { what: 'RGB interlaced', colorType: 2, interlace: true, samples: picks.slice(0, 40 * 19 * 3), rgba: false,
      want: (i) => picks.slice(3 * i, 3 * i + 3) },
    { what: 'RGBA', colorType: 6, samples: picks, rgba: true, want: (i) => picks.slice(4 * i, 4 * i + 4) },
    { what: 'grey and alpha', colorType: 4, interlace: true, samples: picks.slice(0, 40 * 19 * 2), rgba: true,
      want: (i) => [picks[2 * i], picks[2 * i], picks[2 * i], picks[2 * i + 1]] },
    // tRNS: a colour key for RGB and grey, an alpha per entry for a palette.
    { what: 'RGB with a colour key', colorType: 2, samples: [1, 2, 3, 4, 5, 6], width: 2, height: 1, rgba: true,
      extraChunks: [['tRNS', Buffer.from([0, 4, 0, 5, 0, 6])]], want: (i) => [[1, 2, 3, 255], [4, 5, 6, 0]][i] },
    { what: 'grey with a key', colorType: 0, samples: [7, 9], width: 2, height: 1, rgba: true,
      extraChunks: [['tRNS', Buffer.from([0, 9])]], want: (i) => [[7, 7, 7, 255], [9, 9, 9, 0]][i] },
    { what: 'a palette entry half transparent', colorType: 3, samples: [0, 1], width: 2, height: 1, rgba: true,
      palette: Buffer.from([10, 20, 30, 40, 50, 60]), extraChunks: [['tRNS', Buffer.from([255, 128])]],
      want: (i) => [[10, 20, 30, 255], [40, 50, 60, 128]][i] },
  ];
  for (const c of cases) {
    const [width, height] = [c.width || 40, c.height || 19];
    const got = pngPicture(writePng({ width, height, ...c }));
    assert.equal(got.indices, undefined, c.what);
    assert.equal(got.rgba, c.rgba, c.what);
    const n = c.rgba ? 4 : 3;
    assert.equal(got.pixels.length, width * height * n, c.what);
    for (let i = 0; i < width * height; i++) {
      assert.deepEqual([...got.pixels.subarray(n * i, n * i + n)], c.want(i), `${c.what}: pixel ${i}`);
    }
  }
  // A transparent palette entry no pixel uses leaves the indices as they are.
  const unused = pngPicture(writePng({ width: 2, height: 1, colorType: 3, samples: [0, 0],
    palette: Buffer.from([10, 20, 30, 40, 50, 60]), extraChunks: [['tRNS', Buffer.from([255, 0])]] }));
  assert.deepEqual([...unused.indices], [0, 0]);
  assert.equal(unused.colours, 1);
});

test('what is refused, and why', () => {
  const rgb = (n) => Array.from({ length: n }, (_, i) => [i & 255, (i >> 8) & 255, (i >> 16) + 7]).flat();
  const ok = writePng({ width: 4, height: 2, colorType: 2, samples: rgb(8) });
  const badCrc = Buffer.from(ok);
  badCrc[20] ^= 1;
  const idatLess = writePng({ width: 64, height: 64, colorType: 0, samples: Array(64 * 64).fill(9) });
  const shortData = Buffer.from(idatLess);
  const cases = [
    ['a tRNS chunk with an alpha', writePng({ width: 1, height: 1, colorType: 6, samples: [1, 2, 3, 4], extraChunks: [['tRNS', Buffer.alloc(2)]] }), 'png-damaged'],
    ['a tRNS chunk of the wrong length', writePng({ width: 1, height: 1, colorType: 2, samples: [1, 2, 3], extraChunks: [['tRNS', Buffer.alloc(2)]] }), 'png-damaged'],
    ['16 bits a sample', (() => { const f = writePng({ width: 1, height: 1, colorType: 0, samples: [0] }); f[24] = 16; return fixCrcs(f); })(), 'png-16bit'],
    ['not a PNG', Buffer.from('GIF89a and so on'), 'png-signature'],
    ['cut in the middle', ok.subarray(0, ok.length - 20), 'png-cut'],
    ['a checksum that does not match', badCrc, 'png-crc', { chunk: 'IHDR' }],
    ['an unknown critical chunk', writePng({ width: 1, height: 1, colorType: 0, samples: [0], extraChunks: [['XyZw', Buffer.alloc(3)]] }), 'png-unknown-chunk', { chunk: 'XyZw' }],
    ['pixel data short of the rows', replaceIdat(shortData, deflateSync(Buffer.alloc(100))), 'png-cut'],
    ['a palettised PNG without a palette', writePng({ width: 1, height: 1, colorType: 3, samples: [0] }), 'png-damaged'],
    ['more pixels than the page packs', (() => { const f = writePng({ width: 1, height: 1, colorType: 0, samples: [0] }); f.writeUInt32BE(30000, 16); f.writeUInt32BE(30000, 20); return fixCrcs(f); })(), 'png-too-large'],
  ];
  for (const [what, bytes, code, params] of cases) {
    const e = refusal(bytes);
    assert.ok(e, `${what}: refused`);
    assert.equal(e.code, code, what);
    if (params) for (const [k, v] of Object.entries(params)) assert.equal(e.params[k], v, `${what}: ${k}`);
  }
  // Chunks a reader may skip are skipped.
  const withText = writePng({ width: 2, height: 1, colorType: 0, samples: [3, 4], extraChunks: [['tEXt', Buffer.from('a\0b')]] });
  assert.deepEqual([...pngPicture(withText).indices], [3, 4]);
});

test('a saved PNG reads back as the same indices and all 256 palette entries', () => {
  const [width, height] = [203, 61];
  const indices = Uint8Array.from({ length: width * height }, (_, i) => ((i % width) >> 3) ^ Math.floor(i / width / 5));
  const palette = Uint8Array.from({ length: 768 }, (_, i) => (i * 11) & 255);
  const file = encodePalettePng(width, height, indices, palette);
  const got = pngPicture(file);
  assert.deepEqual(got.indices, indices);
  assert.deepEqual(got.palette, palette);
  assert.equal(file[25], 3, 'colour type 3');
  assert.ok(file.length < width * height / 4, 'the pixel data is compressed');
});

// Each chunk's CRC made right again, so that a mutation reaches past the check.
function fixCrcs(bytes) {
  const b = Buffer.from(bytes);
  for (let at = 8; at + 12 <= b.length;) {
    const length = b.readUInt32BE(at);
    if (length > b.length - at - 12) break;
    b.writeUInt32BE(crc32(b, at + 4, at + 8 + length), at + 8 + length);
    at += 12 + length;
  }
  return b;
}

function replaceIdat(file, data) {
  const head = file.subarray(0, 33);
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  chunk.write('IDAT', 4, 'latin1');
  data.copy(chunk, 8);
  const end = Buffer.from([0, 0, 0, 0, 73, 69, 78, 68, 0xae, 0x42, 0x60, 0x82]);
  return fixCrcs(Buffer.concat([head, chunk, end]));
}

test('fuzz: mutated PNGs end in a picture or a PngError', (t) => {
  const runs = Number(process.env.TESMORA_PNG_FUZZ_RUNS || 20000);
  const seeds = [
    writePng({ width: 9, height: 5, colorType: 3, bitDepth: 4, samples: samplesOf(45, 15, 1), palette: Buffer.alloc(48, 7), interlace: true }),
    writePng({ width: 17, height: 3, colorType: 2, samples: samplesOf(17 * 3 * 3, 255, 2) }),
    writePng({ width: 6, height: 6, colorType: 6, samples: samplesOf(144, 255, 3).map((v, i) => (i % 4 === 3 ? 255 : v)), interlace: true }),
    writePng({ width: 30, height: 2, colorType: 0, bitDepth: 1, samples: samplesOf(60, 1, 4) }),
    // tRNS: palette alphas, and a colour key.
    writePng({ width: 7, height: 3, colorType: 3, bitDepth: 2, samples: samplesOf(21, 3, 5), palette: Buffer.alloc(12, 40),
      extraChunks: [['tRNS', Buffer.from([255, 0, 128])]] }),
    writePng({ width: 5, height: 4, colorType: 2, samples: samplesOf(60, 3, 6), extraChunks: [['tRNS', Buffer.from([0, 1, 0, 2, 0, 3])]] }),
  ];
  const next = random(2026);
  const outcomes = {};
  for (let run = 0; run < runs; run++) {
    const input = Buffer.from(seeds[run % seeds.length]);
    const edits = 1 + (next() % 4);
    for (let e = 0; e < edits; e++) {
      const at = next() % input.length;
      const how = next() % 4;
      if (how === 0) input[at] ^= 1 << (next() % 8);
      else if (how === 1) input[at] = next() & 255;
      else if (how === 2) input.writeUInt32BE(next() % 4 === 0 ? 0xffffffff : next() % 64, Math.min(at, input.length - 4));
      else input.fill(0, at, Math.min(input.length, at + (next() % 16)));
    }
    let bytes = next() % 2 ? fixCrcs(input) : input;
    if (next() % 8 === 0) bytes = bytes.subarray(0, next() % bytes.length);
    try {
      const got = pngPicture(bytes);
      if (got.indices) {
        assert.equal(got.indices.length, got.width * got.height);
        assert.equal(got.palette.length, 768);
      } else {
        assert.equal(got.pixels.length, got.width * got.height * (got.rgba ? 4 : 3));
      }
      outcomes.picture = (outcomes.picture || 0) + 1;
    } catch (e) {
      if (e instanceof PngError) {
        outcomes[e.code] = (outcomes[e.code] || 0) + 1;
        continue;
      }
      const path = join(tmpdir(), `png-fuzz-crash-${run}.png`);
      writeFileSync(path, bytes);
      throw new Error(`run ${run}: ${e.stack} (input kept in ${path})`);
    }
  }
  t.diagnostic(`${runs} mutated PNGs: ${JSON.stringify(outcomes)}`);
});
