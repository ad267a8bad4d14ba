// The page's worker: every GRP file is judged and decoded here, by the
// library, so that the page stays responsive on thousands of files. Each
// message { id, op, args } gets one reply { id, result } or { id, error },
// and long jobs send { id, progress: [done, total] } on the way.
'use strict';

// A module's memory only grows: after a large picture, a fresh module gives it back.
const MEMORY_KEPT = 256 << 20;

let api = null;
let ready = null;
function start() {
  ready = createTesmoraModule().then((module) => {
    api = new TesmoraApi(module);
  });
}
start();

async function readFileBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// The fields of a verdict the page shows on a card.
function verdict(r, bytes) {
  return { size: bytes.length, status: r.status, statusText: r.statusText, text: r.text, memory: r.memory, width: r.info.width,
    height: r.info.height, depth: r.info.depth, complete: r.info.complete };
}

// A small picture of indices through the palette, each thumbnail pixel the
// average of the picture pixels it covers, as an ImageBitmap the page draws
// without copying.
function makeThumbnail(indices, width, height, palette, max) {
  const scale = Math.min(1, max / Math.max(width, height));
  const tw = Math.max(1, Math.round(width * scale));
  const th = Math.max(1, Math.round(height * scale));
  const rgba = new Uint8ClampedArray(tw * th * 4);
  if (tw === width && th === height) {
    for (let i = 0, o = 0; i < indices.length; i++, o += 4) {
      const p = 3 * indices[i];
      rgba[o] = palette[p];
      rgba[o + 1] = palette[p + 1];
      rgba[o + 2] = palette[p + 2];
      rgba[o + 3] = 255;
    }
    return createImageBitmap(new ImageData(rgba, tw, th));
  }
  const column = new Uint32Array(width);
  for (let x = 0; x < width; x++) column[x] = Math.min(tw - 1, Math.floor((x * tw) / width));
  const sums = new Float64Array(tw * 4);
  let row = 0;
  const flush = () => {
    for (let i = 0, o = 4 * row * tw; i < 4 * tw; i += 4, o += 4) {
      const n = sums[i + 3] || 1;
      rgba[o] = sums[i] / n;
      rgba[o + 1] = sums[i + 1] / n;
      rgba[o + 2] = sums[i + 2] / n;
      rgba[o + 3] = 255;
    }
    sums.fill(0);
  };
  for (let y = 0; y < height; y++) {
    const ty = Math.min(th - 1, Math.floor((y * th) / height));
    if (ty !== row) {
      flush();
      row = ty;
    }
    const line = y * width;
    for (let x = 0; x < width; x++) {
      const p = 3 * indices[line + x];
      const s = 4 * column[x];
      sums[s] += palette[p];
      sums[s + 1] += palette[p + 1];
      sums[s + 2] += palette[p + 2];
      sums[s + 3] += 1;
    }
  }
  if (width > 0 && height > 0) flush();
  return createImageBitmap(new ImageData(rgba, tw, th));
}

// Picture names inside the ZIP: .grp becomes .png, and a name given twice
// gets a number.
function zipName(path, taken) {
  const base = path.replace(/\.grp$/i, '') || 'picture';
  let name = `${base}.png`;
  for (let n = 2; taken.has(name); n++) name = `${base} (${n}).png`;
  taken.add(name);
  return name;
}

const ops = {
  async thumb({ file, max }) {
    const bytes = await readFileBytes(file);
    const r = api.decode(bytes, FORMAT_INDEX8);
    const result = verdict(r, bytes);
    if (!r.pixels) return [result, []];
    if (r.info.width === 0 || r.info.height === 0) return [result, []];
    result.thumb = await makeThumbnail(r.pixels, r.info.width, r.info.height, r.info.palette, max);
    return [result, [result.thumb]];
  },

  async view({ file }) {
    const bytes = await readFileBytes(file);
    const r = api.decode(bytes, FORMAT_RGBA8);
    const result = verdict(r, bytes);
    result.palette = r.info.palette;
    result.decodeMs = r.decodeMs;
    if (!r.pixels) return [result, [result.palette.buffer]];
    result.rgba = r.pixels;
    return [result, [result.rgba.buffer, result.palette.buffer]];
  },

  async png({ file }) {
    const bytes = await readFileBytes(file);
    const r = api.decode(bytes, FORMAT_INDEX8);
    const result = verdict(r, bytes);
    if (!r.pixels) return [result, []];
    result.png = encodePalettePng(r.info.width, r.info.height, r.pixels, r.info.palette);
    return [result, [result.png.buffer]];
  },

  async zip({ entries }, progress) {
    const chunks = [];
    const zip = new fflate.Zip((err, chunk) => {
      if (err) throw err;
      chunks.push(chunk);
    });
    const taken = new Set();
    let added = 0;
    for (let i = 0; i < entries.length; i++) {
      const r = api.decode(await readFileBytes(entries[i].file), FORMAT_INDEX8);
      if (r.pixels) {
        // PNG data is compressed already: stored as it is.
        const entry = new fflate.ZipPassThrough(zipName(entries[i].path, taken));
        // Made "on Unix" with mode 644: Info-ZIP's unzip reads the UTF-8 names of
        // archives made on FAT as code page 437, whatever their UTF-8 flag says.
        entry.os = 3;
        entry.attrs = (0o100644 << 16) >>> 0;
        zip.add(entry);
        entry.push(encodePalettePng(r.info.width, r.info.height, r.pixels, r.info.palette), true);
        added++;
      }
      progress(i + 1, entries.length);
    }
    zip.end();
    return [{ zip: new Blob(chunks, { type: 'application/zip' }), added, skipped: entries.length - added }, []];
  },

  async pack({ file }) {
    let picture;
    try {
      picture = pngToIndexed(await readFileBytes(file));
    } catch (e) {
      if (e instanceof PngError) return [{ refused: e.code, params: e.params }, []];
      throw e;
    }
    const r = api.encode(picture.indices, picture.width, picture.height, picture.palette);
    if (!r.file) return [{ refused: r.memory ? 'memory' : 'encode', params: { text: r.text } }, []];
    return [{ grp: r.file, width: picture.width, height: picture.height, colours: picture.colours,
      kind: picture.kind }, [r.file.buffer]];
  },

  async version() {
    return [{ version: api.version() }, []];
  },
};

self.onmessage = async (event) => {
  const { id, op, args } = event.data;
  try {
    await ready;
    const progress = (done, total) => self.postMessage({ id, progress: [done, total] });
    const [result, transfer] = await ops[op](args, progress);
    self.postMessage({ id, result }, transfer);
    if (api.m.HEAPU8.buffer.byteLength > MEMORY_KEPT) start();
  } catch (e) {
    // A trap leaves the module's memory in an unknown state: start afresh.
    if (e instanceof WebAssembly.RuntimeError) start();
    self.postMessage({ id, error: String((e && e.message) || e) });
  }
};
