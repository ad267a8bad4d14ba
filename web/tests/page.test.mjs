// tesmora.html in Debian's Chromium, opened by file:// as a double-click
// opens it, against the native library on the same files: verdicts, sentences
// and pixels, the viewer, saving PNG and ZIP, packing, hostile files, a folder
// of 1000 files, the decode time of a 4096 x 4096 picture, both languages.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ANSWER_MS, canvasRgbDigest, cards, download, handIn, launch, until, waitForBatch } from './browser.mjs';
import { explainPacking, hostileFiles, reference, run, sha256, SOURCE_SAMPLE, tool } from './native.mjs';
import { writeBmp } from './bmp_writer.mjs';
import { writePng } from './png_writer.mjs';

const OUT = process.env.TESMORA_WEB_OUT;
const work = mkdtempSync(join(tmpdir(), 'tesmora-web-'));
const fixtures = join(work, 'fixtures');
const SAMPLE = join(work, 'sample.grp');
let manifest;
let casePaths;
let verdicts;
let browser;

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s;
  };
}

// The fixture palette: entry k is (k, 255 - k, 7k mod 256).
function fixturePaletteHex(k) {
  return `rgb(${k}, ${255 - k}, ${(k * 7) & 255})`;
}

function kindOf(verdict) {
  if (verdict.status !== 0) return 'declined';
  return verdict.complete ? 'picture' : 'cut';
}

// The status line once it says `want` (it is redrawn on the next frame), or as
// it is when it has not within ANSWER_MS, for the assertion to show.
async function statusLine(page, want) {
  await page.waitForFunction((w) => document.getElementById('status').textContent === w, want, { timeout: ANSWER_MS })
    .catch(() => {});
  return page.textContent('#status');
}

function printFigure(text) {
  console.log(`web figure: ${text}`);
}

before(async () => {
  mkdirSync(join(fixtures, 'cases'), { recursive: true });
  mkdirSync(join(fixtures, 'folder'), { recursive: true });
  run('tesmora_web_fixtures', [fixtures]);
  copyFileSync(SOURCE_SAMPLE, SAMPLE);
  manifest = JSON.parse(readFileSync(join(fixtures, 'cases.json'), 'utf8'));
  casePaths = manifest.map((c) => join(fixtures, 'cases', c.file));
  verdicts = reference([...casePaths, SAMPLE]);
  if (OUT) mkdirSync(OUT, { recursive: true });
  browser = await launch();
});

after(async () => {
  if (browser) {
    assert.deepEqual(browser.outside, [], 'the page asked for nothing outside itself');
    assert.deepEqual(browser.errors, [], 'no script errors');
    await browser.close();
  }
  rmSync(work, { recursive: true, force: true });
});

// Ten minutes for the lot: a browser that hangs fails the stage instead of stalling it.
describe('tesmora.html', { timeout: 600000 }, () => {
  test('every fixture through the file input: the library\'s verdict, sentence and pixels', async () => {
    const page = await browser.open();
    const batch = await handIn(page, '#open-files', casePaths);
    assert.equal(batch.total, manifest.length);
    const shown = await cards(page);
    assert.equal(shown.length, manifest.length);
    for (let i = 0; i < manifest.length; i++) {
      const c = manifest[i];
      const v = verdicts.get(casePaths[i]);
      const card = shown[i];
      const what = `${c.file} (${c.name})`;
      assert.equal(card.name, c.file, what);
      assert.equal(v.status, c.status, `${what}: the native library agrees with the case table`);
      assert.equal(card.status, v.status, `${what}: status`);
      assert.equal(card.kind, kindOf(v), `${what}: card kind`);
      if (v.status !== 0) {
        assert.equal(card.reasonText, v.text, `${what}: the library's sentence`);
        assert.ok(card.reasonTitle.length > 0, `${what}: a reason title`);
      } else {
        assert.match(card.meta, new RegExp(`${v.width} × ${v.height}$`), what);
        assert.equal(card.state, v.complete ? '' : 'cut', `${what}: cut streams are marked`);
      }
      // Small pictures are their own thumbnails: those pixels are the decode's too.
      if (v.status === 0 && Math.max(v.width, v.height) <= 128) {
        const thumb = `.card:nth-child(${i + 1}) canvas`;
        assert.equal(await canvasRgbDigest(page, thumb), sha256(`${casePaths[i]}.rgb`), `${what}: thumbnail pixels`);
        const scale = Math.floor(128 / Math.max(v.width, v.height));
        assert.deepEqual(await page.$eval(thumb, (c) => [c.clientWidth, c.clientHeight]),
          [v.width * scale, v.height * scale], `${what}: a small thumbnail is drawn ${scale} times as large`);
      }
    }

    // Through the viewer, one file after the other by keyboard.
    await page.click('.card:nth-child(1)');
    for (let i = 0; i < manifest.length; i++) {
      const name = manifest[i].file;
      const v = verdicts.get(casePaths[i]);
      await until(page, `${name} in the viewer`, (n) => window.tesmora.lastView && window.tesmora.lastView.name === n, name);
      if (v.status === 0) {
        assert.equal(await canvasRgbDigest(page, '#picture'), sha256(`${casePaths[i]}.rgb`), `${name}: viewer pixels`);
        assert.equal(await page.textContent('#viewer-text').then((s) => s.split(' · ')[0]), v.text, name);
      } else {
        assert.equal(await page.textContent('#viewer-reason .reason-text'), v.text, name);
      }
      assert.equal(await page.$eval('#swatches', (el) => getComputedStyle(el).visibility),
        v.status === 0 ? 'visible' : 'hidden', `${name}: a palette only for a picture`);
      if (i + 1 < manifest.length) await page.keyboard.press('ArrowRight');
    }
    await page.keyboard.press('ArrowLeft');
    await until(page, 'the one before the last case in the viewer', (n) => window.tesmora.lastView.name === n,
      manifest[manifest.length - 2].file);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#viewer', (d) => d.open), false, 'Escape closes the viewer');
    await page.close();
  });

  test('viewer: fit and 1:1, zoom with crisp pixels, the palette as 16 x 16 swatches', async () => {
    const page = await browser.open();
    const vga = casePaths[manifest.findIndex((c) => c.name === '640x480')];
    const small = casePaths[manifest.findIndex((c) => c.name === '4x3')];
    await handIn(page, '#open-files', [vga, small]);
    await page.click('.card:nth-child(1)');
    const name = (n) => until(page, `${n} in the viewer`, (want) => window.tesmora.lastView?.name === want, n);
    await name(basename(vga));
    const size = () => page.$eval('#picture', (c) => [parseFloat(c.style.width), parseFloat(c.style.height)]);
    assert.equal(await page.$eval('#picture', (c) => getComputedStyle(c).imageRendering), 'pixelated');
    await page.keyboard.press('1');
    assert.deepEqual(await size(), [640, 480], '1:1');
    await page.keyboard.press('+');
    assert.deepEqual(await size(), [960, 720], 'one step in');
    await page.click('#zoom-out');
    await page.click('#zoom-out');
    const [ow, oh] = await size();
    assert.ok(Math.abs(ow - 640 * 2 / 3) < 0.01 && Math.abs(oh - 320) < 0.01, `two steps out: ${ow} x ${oh}`);
    // Fit: the whole picture in the stage, enlarged only by whole steps.
    await page.click('#fit');
    const stage = await page.$eval('#stage', (s) => [s.clientWidth - 16, s.clientHeight - 16]);
    const room = Math.min(stage[0] / 640, stage[1] / 480);
    const fit = room > 1 ? Math.floor(room) : room;
    const [w, h] = await size();
    assert.ok(Math.abs(w - 640 * fit) < 0.01 && Math.abs(h - 480 * fit) < 0.01, `fit ${w} x ${h} in ${stage}`);
    await page.setViewportSize({ width: 700, height: 500 });
    await until(page, 'the picture fitted below 640 pixels wide', () => parseFloat(document.getElementById('picture').style.width) < 640);
    const [nw, nh] = await size();
    assert.ok(nw / nh > 1.33 && nw / nh < 1.34, 'a smaller window: the picture shrinks with it');
    await page.setViewportSize({ width: 1280, height: 860 });

    // A tiny picture fits at a whole multiple, pixel for pixel.
    await page.click('#next');
    await name(basename(small));
    const [sw, sh] = await size();
    assert.ok(sw > 4 && Number.isInteger(sw / 4) && sw / 4 === sh / 3, `4 x 3 shown ${sw} x ${sh}`);

    const swatches = await page.$$eval('#swatches > div', (els) => els.map((e) => getComputedStyle(e).backgroundColor));
    assert.equal(swatches.length, 256);
    swatches.forEach((colour, k) => assert.equal(colour, fixturePaletteHex(k), `swatch ${k}`));
    const grid = await page.$eval('#swatches', (el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
    assert.equal(grid, 16, '16 columns');
    await page.click('#swatches > div:nth-child(18)');
    assert.equal(await page.textContent('#swatch-info'), 'index 17: #11ee77');
    await page.keyboard.press('ArrowLeft');
    await name(basename(vga));
    await page.keyboard.press('Escape');
    await page.close();
  });

  test('save one picture as a palettised PNG and all as a ZIP', async () => {
    const page = await browser.open();
    const saved = join(work, 'saved');
    mkdirSync(join(saved, 'in'), { recursive: true });
    // A Japanese name, and the same name twice from two folders, in the ZIP.
    const japanese = join(saved, 'in', 'タイトル画面.grp');
    copyFileSync(SAMPLE, japanese);
    const pictures = manifest.map((c, i) => [c, casePaths[i]]).filter(([c]) => c.status === 0).slice(0, 4)
      .map(([, p]) => p);
    const declined = casePaths[manifest.findIndex((c) => c.status !== 0)];
    await handIn(page, '#open-files', [SAMPLE, japanese, ...pictures, declined]);

    await page.click('.card:nth-child(1)');
    await until(page, 'sample.grp in the viewer', () => window.tesmora.lastView?.name === 'sample.grp');
    const png = await download(page, () => page.click('#save-png'), saved);
    assert.equal(basename(png), 'sample.png');
    const check = execFileSync('pngcheck', ['-v', png], { encoding: 'utf8' });
    assert.match(check, /317 x 203 image, 8-bit palette, non-interlaced/);
    assert.match(check, /PLTE.*256 palette entries/);
    assert.match(check, /No errors detected/);
    assert.ok(readFileSync(png).length < 317 * 203 / 2, 'compressed');
    // The tool packs the indices and palette it reads into the very bytes of the sample.
    tool(['pack', png, '-o', join(saved, 'back.grp')]);
    assert.deepEqual(readFileSync(join(saved, 'back.grp')), readFileSync(SAMPLE), 'indices and palette kept');
    await page.keyboard.press('Escape');

    const progress = await page.evaluateHandle(() => {
      const seen = [];
      new MutationObserver(() => seen.push(document.getElementById('progress').value))
        .observe(document.getElementById('progress'), { attributes: true });
      return seen;
    });
    const zip = await download(page, () => page.click('#save-zip'), saved);
    assert.equal(basename(zip), 'tesmora-pictures.zip');
    const unzip = (args) => execFileSync('unzip', args, { encoding: 'utf8' });
    unzip(['-tq', zip]);
    const names = unzip(['-Z1', zip]).trim().split('\n').sort();
    const want = ['sample.png', 'タイトル画面.png', ...pictures.map((p) => basename(p).replace('.grp', '.png'))].sort();
    assert.deepEqual(names, want, 'pictures only, as PNG, names kept');
    await until(page, '"ZIP saved" in its status line', () => /ZIP saved/.test(document.getElementById('status').textContent));
    assert.equal(await page.textContent("#status"), `ZIP saved. PNG files in it: ${want.length}; left out (not pictures): 1`);
    assert.equal(await page.isVisible('#progress-row'), false, 'the progress bar goes when done');
    const values = await progress.jsonValue();
    assert.equal(values[values.length - 1], 1, `progress reached the end (${values})`);
    const unpacked = join(saved, 'zip');
    unzip(['-q', zip, '-d', unpacked]);
    for (const name of names) execFileSync('pngcheck', ['-q', join(unpacked, name)]);
    tool(['pack', join(unpacked, 'タイトル画面.png'), '-o', join(saved, 'from-zip.grp')]);
    assert.deepEqual(readFileSync(join(saved, 'from-zip.grp')), readFileSync(SAMPLE));
    await page.close();
  });

  test('pack: by the library\'s one policy; more colours and transparency refused in its words, or flattened', async () => {
    const page = await browser.open();
    const dir = join(work, 'pack');
    mkdirSync(dir, { recursive: true });
    const samplePng = join(dir, 'sample.png');
    tool(['convert', SAMPLE, '-o', samplePng]);
    const grey = Array.from({ length: 64 * 32 }, (_, i) => (i * 5) & 255);
    writeFileSync(join(dir, 'grey.png'), writePng({ width: 64, height: 32, colorType: 0, samples: grey }));
    const next = random(9);
    const colours200 = Array.from({ length: 200 }, () => [next() & 255, next() & 255, next() & 255]);
    const rgb = Array.from({ length: 50 * 40 }, (_, i) => colours200[(i * 7 + (i >> 5)) % 200]);
    writeFileSync(join(dir, 'few.png'), writePng({ width: 50, height: 40, colorType: 2, samples: rgb.flat(), interlace: true }));
    const many = Array.from({ length: 300 }, (_, i) => [i & 255, i >> 8, 0]).flat();
    writeFileSync(join(dir, 'many.png'), writePng({ width: 30, height: 10, colorType: 2, samples: many }));
    const clear = writePng({ width: 1, height: 2, colorType: 6, samples: [1, 2, 3, 255, 1, 2, 3, 0] });
    writeFileSync(join(dir, 'clear.png'), clear);
    // A palette entry made transparent by tRNS, and used: no longer dropped in silence.
    writeFileSync(join(dir, 'keyed.png'), writePng({ width: 3, height: 1, colorType: 3, samples: [0, 1, 1],
      palette: Buffer.from([9, 9, 9, 200, 100, 0]), extraChunks: [['tRNS', Buffer.from([255, 0])]] }));
    writeFileSync(join(dir, 'text.png'), 'not a picture');
    const names = ['sample.png', 'grey.png', 'few.png', 'many.png', 'clear.png', 'keyed.png', 'text.png'];
    const batch = await handIn(page, '#pack-files', names.map((n) => join(dir, n)));
    assert.equal(batch.total, names.length);
    const byName = new Map((await cards(page)).map((c) => [c.name, c]));
    assert.equal(byName.get('sample.grp').kind, 'picture');
    assert.match(byName.get('sample.grp').state, /^packed from sample.png \(palettised, \d+ colours\)$/);
    assert.match(byName.get('grey.grp').state, /packed from grey.png \(grey, 256 colours\)/);
    assert.match(byName.get('few.grp').state, /packed from few.png \(RGB, 200 colours\)/);
    const refusal = (name) => {
      const card = byName.get(name);
      assert.equal(card.kind, 'refused', name);
      assert.equal(card.reasonTitle, 'not packed', name);
      assert.doesNotMatch(card.reasonText, /`/, `${name}: no Markdown`);
      return card.reasonText;
    };
    assert.equal(refusal('many.png'), `many.png: ${explainPacking(15, { colours: 300 })}. Reduce it to 256 colours ` +
      'in an image editor (for example, save it as an indexed PNG), then drop it here again.');
    const transparentHint = 'Tick “Transparent pixels onto” and choose a background colour.';
    assert.equal(refusal('clear.png'), `clear.png: ${explainPacking(16, { transparent: 1 })}. ${transparentHint}`);
    assert.equal(refusal('keyed.png'), `keyed.png: ${explainPacking(16, { transparent: 2 })}. ${transparentHint}`);
    assert.equal(refusal('text.png'), 'text.png is neither a PNG nor a BMP file.');
    assert.equal(await statusLine(page, `Files: 7 · pictures: 3 · declined: 4`), `Files: 7 · pictures: 3 · declined: 4`);

    const save = async (name) => download(page,
      () => page.click(`.card[title="${name}"] .save-grp`), dir);
    const packed = await save('sample.grp');
    assert.equal(packed, join(dir, 'sample.grp'));
    assert.match(tool(['info', packed]), /317 x 203/);
    // Our compressor in WebAssembly writes what the native tool wrote.
    assert.deepEqual(readFileSync(packed), readFileSync(SAMPLE), 'the sample, byte for byte');

    const greyGrp = await save('grey.grp');
    const fewGrp = await save('few.grp');
    const r = reference([greyGrp, fewGrp]);
    assert.equal(r.get(greyGrp).status, 0);
    assert.deepEqual(readFileSync(`${greyGrp}.rgb`), Buffer.from(grey.flatMap((v) => [v, v, v])), 'grey levels kept');
    assert.deepEqual(readFileSync(`${fewGrp}.rgb`), Buffer.from(rgb.flat()), 'colours kept');

    // With a background: the transparent pixel blended onto it, and said so.
    await page.click('#clear');
    await page.check('#flatten');
    await page.fill('#background', '#20a0f0');
    mkdirSync(join(dir, 'flat'), { recursive: true });
    writeFileSync(join(dir, 'flat', 'clear.png'), clear);
    await handIn(page, '#pack-files', [join(dir, 'flat', 'clear.png')]);
    const [flat] = await cards(page);
    assert.equal(flat.kind, 'picture');
    assert.equal(flat.state, 'packed from clear.png (RGB, 2 colours) · 1 transparent pixels blended onto #20a0f0');
    const flatGrp = await save('clear.grp');
    reference([flatGrp]);
    assert.deepEqual([...readFileSync(`${flatGrp}.rgb`)], [1, 2, 3, 0x20, 0xa0, 0xf0]);
    await page.uncheck('#flatten');
    await page.close();
  });

  test('pack: BMP pictures give the very bytes the tool gives', async () => {
    const page = await browser.open();
    const dir = join(work, 'pack-bmp');
    mkdirSync(join(dir, 'tool'), { recursive: true });
    const next = random(16);
    const sixteen = Array.from({ length: 16 }, () => [next() & 255, next() & 255, next() & 255]);
    const palette = Array.from({ length: 256 }, (_, k) => [k, 255 - k, (k * 7) & 255]);
    const pictures = {
      // As Paint saves a picture of few colours: 24 bits, 16 colours.
      'paint16.bmp': writeBmp({ width: 40, height: 30, bits: 24,
        pixels: Array.from({ length: 1200 }, (_, i) => sixteen[(i * 3 + (i >> 4)) % 16]) }),
      'four.bmp': writeBmp({ width: 11, height: 6, bits: 4, palette: palette.slice(0, 16),
        pixels: Array.from({ length: 66 }, (_, i) => (i * 5) % 16) }),
      'runs.bmp': writeBmp({ width: 20, height: 8, bits: 8, rle: true, palette,
        pixels: Array.from({ length: 160 }, (_, i) => (i >> 3) * 9) }),
      'high.bmp': writeBmp({ width: 9, height: 4, bits: 16, pixels: Array.from({ length: 36 }, (_, i) => sixteen[i % 16]) }),
    };
    for (const [name, bytes] of Object.entries(pictures)) writeFileSync(join(dir, name), bytes);
    const names = Object.keys(pictures);
    await handIn(page, '#pack-files', names.map((n) => join(dir, n)));
    for (const name of names) {
      const grpName = name.replace('.bmp', '.grp');
      const saved = await download(page, () => page.click(`.card[title="${grpName}"] .save-grp`), dir);
      const byTool = join(dir, 'tool', grpName);
      tool(['pack', join(dir, name), '-o', byTool, '-q']);
      assert.deepEqual(readFileSync(saved), readFileSync(byTool), `${name}: the page's GRP is the tool's`);
    }
    const byName = new Map((await cards(page)).map((c) => [c.name, c]));
    assert.match(byName.get('paint16.grp').state, /^packed from paint16.bmp \(RGB, 16 colours\)$/);
    assert.match(byName.get('four.grp').state, /^packed from four.bmp \(palettised, 16 colours\)$/);
    await page.close();
  });

  test('the status line counts every card shown, GRP and PNG alike, as each arrives', async () => {
    const page = await browser.open();
    const grps = [SAMPLE, casePaths[manifest.findIndex((c) => c.status === 2)],
      casePaths[manifest.findIndex((c) => c.status === 4)]];
    const dir = join(work, 'counts');
    mkdirSync(dir, { recursive: true });
    tool(['convert', SAMPLE, '-o', join(dir, 'drawing.png')]);
    await page.evaluate(() => {
      window.progressTexts = [];
      new MutationObserver(() => window.progressTexts.push(document.getElementById('progress-text').textContent))
        .observe(document.getElementById('progress-text'), { childList: true, characterData: true, subtree: true });
    });
    const batch = await handIn(page, '#open-files', [...grps, join(dir, 'drawing.png')]);
    assert.equal(batch.total, 4);
    assert.equal(await statusLine(page, 'Files: 4 · pictures: 2 · declined: 2'), 'Files: 4 · pictures: 2 · declined: 2');
    const steps = await page.evaluate(() => window.progressTexts);
    assert.ok(steps.every((text) => /^Reading [0-3] of 4…$/.test(text)), JSON.stringify(steps));
    // A second set adds to the counts; Clear starts them again.
    await handIn(page, '#open-files', [grps[1]]);
    assert.equal(await statusLine(page, 'Files: 5 · pictures: 2 · declined: 3'), 'Files: 5 · pictures: 2 · declined: 3');
    await page.click('#clear');
    await handIn(page, '#open-files', [grps[1]]);
    assert.equal(await statusLine(page, 'Files: 1 · pictures: 0 · declined: 1'), 'Files: 1 · pictures: 0 · declined: 1');
    await page.close();
  });

  test('hostile files show error cards, as the library judges them, and the page keeps working', async () => {
    const page = await browser.open();
    const dir = join(work, 'hostile');
    mkdirSync(dir, { recursive: true });
    const seeds = [SAMPLE, ...casePaths.filter((p, i) => manifest[i].status === 0).slice(0, 6),
      ...readdirSync(join(fixtures, 'folder')).slice(0, 3).map((n) => join(fixtures, 'folder', n))]
      .map((p) => readFileSync(p));
    const next = random(77);
    const paths = [];
    for (let i = 0; i < 300; i++) {
      const b = Buffer.from(seeds[i % seeds.length]);
      const edits = 1 + (next() % 6);
      for (let e = 0; e < edits; e++) {
        const at = next() % b.length;
        const how = next() % 5;
        if (how === 0) b[at] ^= 1 << (next() % 8);
        else if (how === 1) b[at] = next() & 255;
        else if (how === 2 && b.length >= 14) b.writeUInt32LE(next() % 3 ? next() : 0xffffffff, 10);
        else if (how === 3) b.fill(next() & 255, at, Math.min(b.length, at + (next() % 64)));
        else if (b.length > 1000) {
          // Width or height, where a stream of literals keeps them.
          const value = next() % 3 ? next() & 0xffff : next();
          const field = 773 + (next() % 2) * 4;
          for (let j = 0; j < 4; j++) b[14 + field + j + Math.floor((field + j) / 8) + 1] = (value >>> (8 * j)) & 255;
        }
      }
      const cut = next() % 4 === 0 ? next() % b.length : b.length;
      const path = join(dir, `mutant-${String(i).padStart(3, '0')}.grp`);
      writeFileSync(path, b.subarray(0, cut));
      paths.push(path);
    }
    const noise = Buffer.alloc(4 << 20);
    for (let i = 0; i < noise.length; i += 4) noise.writeUInt32LE(next(), i);
    writeFileSync(join(dir, 'noise.grp'), noise);
    writeFileSync(join(dir, 'zeros.grp'), Buffer.alloc(1 << 20));
    paths.push(join(dir, 'noise.grp'), join(dir, 'zeros.grp'));
    const want = reference(paths);
    // The hostile-size table: each refused from its first bytes, in the library's words.
    const table = hostileFiles(dir);
    const tableVerdicts = reference(table.map((f) => f.path), { verdictOnly: true });
    // Pictures within the limits whose RGBA pixels take 70.6 MB, in 893 bytes: a
    // whole head and no pixels. Their thumbnails are scaled as they are decoded;
    // the viewer decodes them whole, one at a time across the page's workers.
    const side = 4200;
    const head = Buffer.alloc(781);
    head.write('GRP', 0, 'latin1');
    head[3] = 8;
    head.writeUInt32LE(side, 773);
    head.writeUInt32LE(side, 777);
    const literals = [];
    for (let i = 0; i < head.length; i += 8) literals.push(Buffer.from([0xff]), head.subarray(i, i + 8));
    const container = Buffer.from([0x53, 0x5a, 0x44, 0x44, 0x88, 0xf0, 0x27, 0x33, 0x41, 0, 0, 0, 0, 0]);
    container.writeUInt32LE(781 + side * side, 10);
    const large = [0, 1, 2, 3].map((k) => join(dir, `large-${k}.grp`));
    for (const path of large) writeFileSync(path, Buffer.concat([container, ...literals]));
    const largeVerdict = reference([large[0]], { verdictOnly: true }).get(large[0]);
    assert.equal(largeVerdict.status, 0);
    assert.equal(largeVerdict.complete, false);
    // A file above 32 MiB (judged on its first bytes before the rest is read):
    // an 8200 x 8200 head, then zeros (matches) reaching all but 18 MB of its
    // 67 MB of pixels, where its first 4 KiB alone reach 64 MiB too few.
    const bigSide = 8200;
    const big = join(dir, 'cut-8200x8200-33-mib.grp');
    head.writeUInt32LE(bigSide, 773);
    head.writeUInt32LE(bigSide, 777);
    container.writeUInt32LE(781 + bigSide * bigSide, 10);
    writeFileSync(big, Buffer.concat([container, ...literals]));
    truncateSync(big, 33 << 20);
    const bigVerdict = reference([big], { verdictOnly: true }).get(big);
    assert.equal(bigVerdict.status, 0, bigVerdict.text);
    await handIn(page, '#open-files', [...paths, ...table.map((f) => f.path), ...large, big]);
    const shown = await cards(page);
    const bigCard = shown.pop();
    assert.equal(bigCard.status, bigVerdict.status, `${bigCard.name}: judged on the whole file, ${bigCard.reasonText}`);
    assert.equal(bigCard.kind, kindOf(bigVerdict), `${bigCard.name}: kind`);
    const largeCards = shown.splice(shown.length - large.length);
    for (const card of largeCards) assert.equal(card.kind, 'cut', `${card.name}: a cut picture, shown`);
    assert.deepEqual(await page.evaluate(() => window.tesmora.largeDecodes), [], 'thumbnails are no large decode');
    // Four views asked for at once: their decodes wait for each other.
    await page.click(`.card:nth-child(${paths.length + table.length + 1})`);
    for (let k = 1; k < large.length; k++) await page.keyboard.press('ArrowRight');
    await until(page, 'large-3.grp in the viewer after four large decodes', () => window.tesmora.lastView?.name === 'large-3.grp' &&
      window.tesmora.largeDecodes.length >= 4 && window.tesmora.largeDecodes.every(([, end]) => end !== null));
    await page.keyboard.press('Escape');
    const spans = (await page.evaluate(() => window.tesmora.largeDecodes)).sort((a, b) => a[0] - b[0]);
    assert.equal(spans.length, large.length, 'each large picture took the token');
    for (let k = 1; k < spans.length; k++) {
      assert.ok(spans[k][0] >= spans[k - 1][1], `large decodes one at a time: ${JSON.stringify(spans)}`);
    }
    const tableCards = shown.splice(shown.length - table.length);
    tableCards.forEach((card, k) => {
      const f = table[k];
      assert.equal(card.name, f.name);
      assert.equal(card.kind, 'declined', f.name);
      assert.equal(card.status, tableVerdicts.get(f.path).status, `${f.name}: the table's ${f.statusName}`);
      assert.equal(card.reasonText, tableVerdicts.get(f.path).text, `${f.name}: the library's sentence`);
    });
    const tally = {};
    shown.forEach((card, i) => {
      const v = want.get(paths[i]);
      assert.equal(card.name, basename(paths[i]));
      assert.equal(card.status, v.status, `${card.name}: status`);
      assert.equal(card.kind, kindOf(v), `${card.name}: kind`);
      if (v.status !== 0) assert.equal(card.reasonText, v.text, `${card.name}: sentence`);
      tally[card.kind] = (tally[card.kind] || 0) + 1;
    });
    printFigure(`hostile GRP files: ${JSON.stringify(tally)}`);

    // Broken PNGs to pack: refused or packed, never a failure of the page.
    const pngSeed = writePng({ width: 20, height: 9, colorType: 3, bitDepth: 4, samples: Array(180).fill(3),
      palette: Buffer.alloc(48, 9) });
    const pngs = [];
    for (let i = 0; i < 40; i++) {
      const b = Buffer.from(pngSeed);
      b[8 + (next() % (b.length - 8))] ^= 1 << (next() % 8);
      const path = join(dir, `mutant-${i}.png`);
      writeFileSync(path, i % 5 === 0 ? b.subarray(0, next() % b.length) : b);
      pngs.push(path);
    }
    const before = (await cards(page)).length;
    await page.setInputFiles('#pack-files', pngs);
    await until(page, 'a finished card for every PNG', (n) => document.querySelectorAll('.card').length === n &&
      !document.querySelector('.card.pending'), before + pngs.length);
    for (const card of (await cards(page)).slice(before)) {
      assert.ok(card.kind === 'refused' || card.kind === 'picture', `${card.name}: ${card.kind}`);
      assert.doesNotMatch(card.reasonText || '', /failed/, card.name);
    }

    // Still working: a good file after all of them.
    await page.click('#clear');
    await handIn(page, '#open-files', [SAMPLE]);
    await page.click('.card:nth-child(1)');
    await until(page, 'sample.grp in the viewer', () => window.tesmora.lastView?.name === 'sample.grp');
    assert.equal(await canvasRgbDigest(page, '#picture'), sha256(`${SAMPLE}.rgb`));
    await page.close();
  });

  test('1000 files from a folder: every thumbnail shown, and the page answers meanwhile', async () => {
    const page = await browser.open();
    const folder = join(fixtures, 'folder');
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push([e.startTime, e.duration]);
      }).observe({ type: 'longtask', buffered: false });
      // Each click on a card: whether the folder was still loading, and how long it waited for this thread.
      window.answered = [];
      document.getElementById('grid').addEventListener('click', (e) => {
        const b = window.tesmora.batches[0];
        window.answered.push({ loading: Boolean(b && b.doneAt === null), delay: performance.now() - e.timeStamp,
          at: performance.now() });
      }, true);
    });
    // The folder keeps loading until the test lets it end: the second
    // thumbnail's answer waits for `release`, however fast the machine.
    await page.evaluate(() => {
      const held = new Promise((resolve) => { window.release = resolve; });
      const call = pool.call.bind(pool);
      let thumbs = 0;
      pool.call = (kind, ...rest) => {
        const answer = call(kind, ...rest);
        return kind === 'thumb' && ++thumbs === 2 ? answer.then(async (r) => { await held; return r; }) : answer;
      };
    });
    const started = Date.now();
    await page.setInputFiles('#open-folder', folder);
    // While it loads: open the first picture in the viewer, close it, again.
    const opened = [];
    await until(page, 'the first card', () => document.querySelector('.card') !== null);
    const box = await page.locator('.card').first().boundingBox();
    for (let i = 0; i < 3; i++) {
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      const click = await page.evaluate(() => window.answered[window.answered.length - 1]);
      await until(page, 'the picture clicked while the folder loads, in the viewer',
        (at) => window.tesmora.lastView?.at > at, click.at);
      const view = await page.evaluate(() => window.tesmora.lastView);
      opened.push({ loading: click.loading, delay: click.delay, shown: view.at - click.at });
      await page.keyboard.press('Escape');
    }
    await page.evaluate(() => window.release());
    const batch = await waitForBatch(page, 0);
    const wall = Date.now() - started;
    // The task that hands the folder in is the browser's own (it makes a File of each entry).
    const longest = await page.evaluate((start) => Math.max(0, ...window.longTasks
      .filter(([at]) => at > start).map(([, duration]) => duration)), batch.start);
    assert.equal(batch.total, 1000);
    assert.equal(batch.pictures, 1000);
    const shown = await cards(page);
    assert.equal(shown.length, 1000);
    assert.ok(shown.every((c) => c.kind === 'picture'), 'every card a picture');
    assert.equal(await page.$$eval('.card canvas', (c) => c.length), 1000, 'every thumbnail drawn');
    const during = opened.filter((o) => o.loading);
    assert.equal(during.length, opened.length, `every picture opened while the folder loaded (${JSON.stringify(opened)})`);
    printFigure(`1000-file folder: first thumbnail ${(batch.firstAt - batch.start).toFixed(0)} ms, ` +
      `all ${(batch.doneAt - batch.start).toFixed(0)} ms of page time (${wall} ms wall); ` +
      `opened in the viewer ${during.length} times while loading: click waited at most ` +
      `${Math.max(...during.map((o) => o.delay)).toFixed(0)} ms, picture shown at most ` +
      `${Math.max(...during.map((o) => o.shown)).toFixed(0)} ms after the click; longest main-thread task after ` +
      `the folder was handed in ${longest.toFixed(0)} ms`);
    if (OUT) await page.screenshot({ path: join(OUT, 'grid-1000.png') });
    await page.close();
  });

  test('decode of a 4096 x 4096 picture in the page against the native library', async () => {
    const page = await browser.open();
    const large = join(fixtures, 'large.grp');
    const small = casePaths[0];
    const native = reference([large], { timeRuns: 12, thumbnail: 128 }).get(large);
    await handIn(page, '#open-files', [large, small]);
    assert.equal(await canvasRgbDigest(page, '.card:nth-child(1) canvas'), sha256(`${large}.thumb.rgb`),
      'the thumbnail is the library\'s scaled decode');
    await page.click('.card:nth-child(1)');
    const times = [];
    const shownTimes = [];
    const callTimes = [];
    // Twelve views: each worker of the page decodes it a few times, as its code warms up.
    for (let i = 0; i < 12; i++) {
      await until(page, 'large.grp in the viewer', () => window.tesmora.lastView?.name === 'large.grp');
      const view = await page.evaluate(() => window.tesmora.lastView);
      times.push(view.decodeMs);
      callTimes.push(view.callMs);
      shownTimes.push(view.shownMs);
      if (i === 0) assert.equal(await canvasRgbDigest(page, '#picture'), sha256(`${large}.rgb`), 'pixels');
      await page.keyboard.press('ArrowRight');
      await until(page, `${basename(small)} in the viewer`, (n) => window.tesmora.lastView?.name === n, basename(small));
      await page.keyboard.press('ArrowLeft');
    }
    const best = Math.min(...times);
    printFigure(`4096 x 4096 decode to RGBA: page ${best.toFixed(1)} ms (best of ${times.length}), native ` +
      `${native.decode_ms.toFixed(1)} ms, ratio ${(best / native.decode_ms).toFixed(2)}; ` +
      `its call ${Math.min(...callTimes).toFixed(1)} ms, file to canvas ${Math.min(...shownTimes).toFixed(0)} ms ` +
      `(bench/web/ measures these against the page as it was)`);
    await page.close();
  });

  test('files dropped on the page', async () => {
    const page = await browser.open();
    const files = [[SAMPLE, 'sample.grp'], [casePaths[manifest.findIndex((c) => c.status === 2)], 'text.grp']];
    const dir = join(work, 'drop');
    mkdirSync(dir, { recursive: true });
    tool(['convert', SAMPLE, '-o', join(dir, 'drawing.png')]);
    files.push([join(dir, 'drawing.png'), 'drawing.png']);
    await page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const [name, base64] of list) {
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      }
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, files.map(([path, name]) => [name, readFileSync(path).toString('base64')]));
    await until(page, 'three finished cards for the dropped files',
      () => document.querySelectorAll('.card').length === 3 && !document.querySelector('.card.pending'));
    const byName = new Map((await cards(page)).map((c) => [c.name, c]));
    assert.equal(byName.get('sample.grp').kind, 'picture');
    assert.equal(byName.get('text.grp').kind, 'declined');
    assert.match(byName.get('drawing.grp').state, /packed from drawing.png/);
    await page.close();
  });

  test('the viewer closed and at once opened again shows its picture', async () => {
    const page = await browser.open();
    await handIn(page, '#open-files', [SAMPLE]);
    await page.click('.card:nth-child(1)');
    await until(page, 'sample.grp in the viewer', () => window.tesmora.lastView?.name === 'sample.grp');
    const first = await page.evaluate(() => window.tesmora.lastView.at);
    // Opened again before the dialog's close event comes, as Escape and a quick click on a busy page do.
    await page.evaluate(() => {
      document.getElementById('viewer').close();
      document.querySelector('.card').click();
    });
    await until(page, 'sample.grp again after closing and opening at once', (at) => window.tesmora.lastView?.at > at,
      first);
    assert.equal(await page.evaluate(() => document.getElementById('viewer').open), true);
    assert.equal(await canvasRgbDigest(page, '#picture'), sha256(`${SAMPLE}.rgb`));
    await page.close();
  });

  test('a dropped folder: its GRP files, subfolders too, read in batches as Chromium gives them', async () => {
    const page = await browser.open();
    // A script cannot make a DataTransfer that holds a folder; the folder's
    // entries are made here as the file system API gives them (at most 100 a call).
    await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const file = (path) => ({ isFile: true, isDirectory: false, fullPath: `/${path}`,
        file: (ok) => ok(new File([bytes], path.split('/').pop())) });
      const folder = (path, children) => ({ isFile: false, isDirectory: true, fullPath: `/${path}`,
        createReader() {
          let at = 0;
          return { readEntries(ok) {
            const batch = children.slice(at, at + 100);
            at += batch.length;
            setTimeout(() => ok(batch), 1);
          } };
        } });
      const children = Array.from({ length: 150 }, (_, i) => file(`pics/${String(i).padStart(3, '0')}.grp`));
      children.push(file('pics/notes.txt'), folder('pics/more', [file('pics/more/deep.GRP')]));
      const root = folder('pics', children);
      const transfer = new DataTransfer();
      transfer.items.add(new File([], 'pics'));
      DataTransferItem.prototype.webkitGetAsEntry = () => root;
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, readFileSync(SAMPLE).toString('base64'));
    const batch = await waitForBatch(page, 0);
    assert.equal(batch.total, 151, 'every .grp file, in any case, and nothing else');
    const names = (await cards(page)).map((c) => c.name);
    assert.equal(names[0], 'pics/000.grp');
    assert.equal(names[149], 'pics/149.grp');
    assert.equal(names[150], 'pics/more/deep.GRP');
    assert.equal(batch.pictures, 151);
    await page.close();
  });

  test('Japanese from the browser\'s language, switchable, and the choice kept', async (t) => {
    const ja = await launch({ locale: 'ja-JP' });
    try {
      const page = await ja.open();
      assert.equal(await page.getAttribute('html', 'lang'), 'ja');
      assert.equal(await page.textContent('label.primary span'), 'ファイルを開く');
      // Every word the page shows or names, in Japanese: titles and the names of sign-only buttons too.
      const named = await page.$$eval('[title], [aria-label]', (els) => els.flatMap((e) =>
        [e.getAttribute('title'), e.getAttribute('aria-label')].filter(Boolean)));
      for (const text of named) assert.doesNotMatch(text, /[A-Za-z]{4,}/, `"${text}" in Japanese`);
      const notGrp = casePaths[manifest.findIndex((c) => c.status === 2)];
      await handIn(page, '#open-files', [SAMPLE, notGrp, casePaths[manifest.findIndex((c) => !c.complete)]]);
      const cutPath = casePaths[manifest.findIndex((c) => !c.complete)];
      const japanese = reference([SAMPLE, notGrp, cutPath], { language: 'ja' });
      const [picture, declined, cut] = await cards(page);
      assert.equal(picture.kind, 'picture');
      assert.equal(declined.reasonTitle, 'GRP 画像ではありません');
      assert.equal(declined.reasonText, japanese.get(notGrp).text, 'the library\'s sentence, in Japanese');
      assert.equal(cut.state, '途中まで');
      assert.equal(await statusLine(page, 'ファイル 3 件（画像 2 件、見送り 1 件）'), 'ファイル 3 件（画像 2 件、見送り 1 件）');
      assert.deepEqual(await page.evaluate(() => window.tesmora.untranslatedStatuses), [],
        'a Japanese title for every status the library names');
      // Until the library has Japanese for a sentence it gives English; once it
      // has, nothing English is mixed into a Japanese card or the viewer line.
      const libraryJapanese = japanese.get(notGrp).text !== verdicts.get(notGrp).text;
      if (libraryJapanese) assert.doesNotMatch(declined.reasonText, /[A-Za-z]{4,}/, 'a Japanese sentence');
      else t.diagnostic('the library gives English for "ja" so far');
      await page.click('.card:nth-child(1)');
      await until(page, 'sample.grp in the viewer', () => window.tesmora.lastView?.name === 'sample.grp');
      const line = await page.textContent('#viewer-text');
      assert.match(line, /^(.*) · デコード [\d.]+ ミリ秒$/);
      assert.equal(line.split(' · ')[0], japanese.get(SAMPLE).text, 'the library\'s summary, in Japanese');
      if (libraryJapanese) assert.doesNotMatch(line, /[A-Za-z]{4,}/, 'the viewer line all Japanese');
      await page.keyboard.press('Escape');
      if (OUT) await page.screenshot({ path: join(OUT, 'grid-ja.png') });
      await page.click('#language');
      assert.equal(await page.getAttribute('html', 'lang'), 'en');
      assert.equal((await cards(page))[1].reasonTitle, 'not a GRP image');
      assert.equal(await page.textContent('label.primary span'), 'Open files');
      await page.reload();
      await until(page, 'its version after the reload', () => window.tesmora && window.tesmora.version);
      assert.equal(await page.getAttribute('html', 'lang'), 'en', 'the choice outlasts a reload');
      assert.deepEqual(ja.outside, []);
      assert.deepEqual(ja.errors, []);
    } finally {
      await ja.close();
    }
  });

  test('screenshots of the grid and the viewer', { skip: !OUT && 'TESMORA_WEB_OUT not set' }, async () => {
    const page = await browser.open();
    const folder = join(fixtures, 'folder');
    const some = readdirSync(folder).slice(0, 14).map((n) => join(folder, n));
    const declined = casePaths[manifest.findIndex((c) => c.status === 8)];
    const cut = casePaths[manifest.findIndex((c) => !c.complete)];
    await handIn(page, '#open-files', [SAMPLE, ...some, cut, declined]);
    await page.screenshot({ path: join(OUT, 'page-grid.png') });
    await page.click('.card:nth-child(1)');
    await until(page, 'sample.grp in the viewer', () => window.tesmora.lastView?.name === 'sample.grp');
    await page.click('#swatches > div:nth-child(40)');
    await page.screenshot({ path: join(OUT, 'page-viewer.png') });
    await page.close();
  });
});
