// The page's worker: every GRP file is judged and decoded here, by the
// library, so that the page stays responsive on thousands of files. Each
// message { id, op, args } gets one reply { id, result } or { id, error };
// long jobs send { id, progress: [done, total] } on the way, and a job about
// to decode a large picture sends { id, want: bytes } and waits for the
// page's { grant: id }: the page lets one such decode run at a time.
'use strict';

// A module's memory only grows: after a large picture, a fresh module gives it back.
const MEMORY_KEPT = 256 << 20;
// Decodes whose output is larger wait for the page's one large-decode token.
const LARGE_DECODE = 64 << 20;
// Enough of any file to judge it: the SZDD signature lies within the first
// 2048 bytes, its header takes 14, and the 781-byte image head at most 879
// bytes of stream (all literals, a flag byte for every eight).
const JUDGE_BYTES = 4096;
// Files up to this size (a 4096 x 4096 picture of noise takes 19 MB) are read
// whole at once; larger ones are judged on their first bytes before the rest
// is read, so that a large file that is no picture costs one small read, and
// then read only as far as a decode of the picture its head describes can go.
const READ_WHOLE = 32 << 20;

let api = null;
let ready = null;
function start() {
  ready = createTesmoraModule().then((module) => {
    api = new TesmoraApi(module);
  });
}
start();

const grants = new Map();
function largeDecodeToken(id, bytes) {
  return new Promise((resolve) => {
    grants.set(id, resolve);
    self.postMessage({ id, want: bytes });
  });
}

async function readFileBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// A file judged, in the module's memory (close it), or a declined verdict
// from its first bytes alone, when those decide it. `known` are the file's
// bytes when the page has them already.
async function openFile(file, known) {
  const size = known ? known.length : file.size;
  let length = size;
  if (!known && size > READ_WHOLE) {
    const first = api.open(new Uint8Array(await file.slice(0, JUDGE_BYTES).arrayBuffer()));
    try {
      // A stream cut where the first bytes end is judged again on what the file holds.
      if (first.status !== TESMORA_OK && !first.cutTooShort()) return { declined: { ...first.verdict(), size } };
      length = Math.min(size, first.streamBound());
    } finally {
      first.close();
    }
  }
  const start = performance.now();
  const bytes = known || await readFileBytes(length < size ? file.slice(0, length) : file);
  const read = performance.now();
  const grp = api.open(bytes);
  grp.bytes = bytes;
  grp.readMs = read - start;
  grp.openMs = performance.now() - read;
  if (grp.status !== TESMORA_OK) {
    try {
      return { declined: { ...grp.verdict(), size } };
    } finally {
      grp.close();
    }
  }
  return { grp, size };
}

// A file decoded in `format`: { grp, verdict } with the pixels in grp
// (close it), or { verdict } alone when the file is not a picture or this
// page cannot hold it (verdict.memory).
async function decodeFile(file, format, job, known = null) {
  const opened = await openFile(file, known);
  if (opened.declined) return { verdict: opened.declined };
  const { grp, size } = opened;
  const bytes = grp.outputSize(format);
  if (bytes > LARGE_DECODE) await job.token(bytes);
  if (bytes < 0 || !grp.decode(format)) {
    const verdict = { ...grp.verdict(), size, memory: true };
    grp.close();
    return { verdict };
  }
  return { grp, verdict: { ...grp.verdict(), size } };
}

// The size of a picture's thumbnail: at most `max` on its longer side, never enlarged.
function thumbnailSize(width, height, max) {
  const scale = Math.min(1, max / Math.max(width, height));
  return [Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))];
}

// The viewer's canvases: two, used in turn, so that the one whose picture the
// page shows is not drawn over (that would copy it first). Each keeps its
// memory for the next picture of its size, unless it is a large one.
const canvases = [null, null];
let nextCanvas = 0;

// The decoded RGBA pixels, where the library wrote them, drawn onto a canvas
// (their one copy out of the module's memory), and an ImageBitmap of it: a
// snapshot that shares the canvas's pixels, handed to the page without a copy.
function drawPixels(grp, width, height) {
  const k = nextCanvas;
  nextCanvas ^= 1;
  let canvas = canvases[k];
  if (!canvas || canvas.width !== width || canvas.height !== height) {
    canvas = new OffscreenCanvas(width, height);
    canvases[k] = grp.outSize > LARGE_DECODE ? null : canvas;
  }
  const rgba = new Uint8ClampedArray(grp.api.m.HEAPU8.buffer, grp.out, grp.outSize);
  canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
  return createImageBitmap(canvas);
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

// A PNG picture packed by the library's policy: { grp, ... } or { refused }.
function packPicture(picture, background) {
  if (picture.indices) {
    return { encoded: api.encode(picture.indices, picture.width, picture.height, picture.palette),
      colours: picture.colours, transparent: 0 };
  }
  const packed = api.pack(picture.pixels, picture.rgba ? FORMAT_RGBA8 : FORMAT_RGB8, picture.width, picture.height,
    background);
  if (packed.status !== TESMORA_OK) return { packed };
  try {
    return { encoded: api.encode(packed.indices, picture.width, picture.height, packed.palette),
      colours: packed.colours, transparent: packed.transparent };
  } finally {
    api.free(packed.indices);
  }
}

const ops = {
  // A thumbnail, decoded by the library at its size, and the file's bytes of
  // a picture, up to `keep` of them, for the page to hand back when the
  // picture is viewed.
  async thumb({ file, max, keep }) {
    const opened = await openFile(file);
    if (opened.declined) return [opened.declined, []];
    const { grp, size } = opened;
    try {
      const first = grp.verdict();
      const transfer = [];
      let bytes = null;
      if (grp.length <= keep) {
        bytes = grp.bytes;
        transfer.push(bytes.buffer);
      }
      if (first.width === 0 || first.height === 0) {
        grp.decode(FORMAT_INDEX8);
        return [{ ...grp.verdict(), size, bytes }, transfer];
      }
      const [tw, th] = thumbnailSize(first.width, first.height, max);
      if (!grp.decodeScaled(tw, th)) return [{ ...first, size, memory: true }, []];
      const verdict = { ...grp.verdict(), size, bytes };
      if (verdict.status !== TESMORA_OK) return [verdict, []];
      verdict.thumb = await createImageBitmap(new ImageData(
        new Uint8ClampedArray(grp.api.m.HEAPU8.buffer, grp.out, grp.outSize).slice(), tw, th));
      return [verdict, [verdict.thumb, ...transfer]];
    } finally {
      grp.close();
    }
  },

  // The picture as an ImageBitmap made straight from the decoded pixels where
  // the library wrote them: their one copy out of the module's memory.
  async view({ file, bytes }, job) {
    const asked = performance.now();
    const { grp, verdict } = await decodeFile(file, FORMAT_RGBA8, job, bytes);
    if (!grp) return [verdict, []];
    // The page's bytes go back to it.
    if (bytes) verdict.bytes = bytes;
    try {
      verdict.palette = grp.palette();
      verdict.decodeMs = grp.decodeMs;
      if (verdict.width > 0 && verdict.height > 0) {
        try {
          verdict.bitmap = await drawPixels(grp, verdict.width, verdict.height);
        } catch (e) {
          // Beyond what a canvas of this browser may hold.
          verdict.memory = true;
        }
      }
      verdict.callMs = performance.now() - asked;
      verdict.timing = { read: grp.readMs, open: grp.openMs, decode: grp.decodeMs, draw: verdict.callMs - grp.readMs -
        grp.openMs - grp.decodeMs };
      const transfer = [verdict.palette.buffer, ...(verdict.bitmap ? [verdict.bitmap] : []),
        ...(verdict.bytes ? [verdict.bytes.buffer] : [])];
      return [verdict, transfer];
    } finally {
      grp.close();
    }
  },

  async png({ file }, job) {
    const { grp, verdict } = await decodeFile(file, FORMAT_INDEX8, job);
    if (!grp) return [verdict, []];
    try {
      verdict.png = encodePalettePng(verdict.width, verdict.height, grp.pixels(), grp.palette());
      return [verdict, [verdict.png.buffer]];
    } finally {
      grp.close();
    }
  },

  async zip({ entries }, job) {
    const chunks = [];
    const zip = new fflate.Zip((err, chunk) => {
      if (err) throw err;
      chunks.push(chunk);
    });
    const taken = new Set();
    let added = 0;
    for (let i = 0; i < entries.length; i++) {
      const { grp, verdict } = await decodeFile(entries[i].file, FORMAT_INDEX8, job);
      if (grp) {
        try {
          // PNG data is compressed already: stored as it is.
          const entry = new fflate.ZipPassThrough(zipName(entries[i].path, taken));
          // Made "on Unix" with mode 644: Info-ZIP's unzip reads the UTF-8 names of
          // archives made on FAT as code page 437, whatever their UTF-8 flag says.
          entry.os = 3;
          entry.attrs = (0o100644 << 16) >>> 0;
          zip.add(entry);
          entry.push(encodePalettePng(verdict.width, verdict.height, grp.pixels(), grp.palette()), true);
          added++;
        } finally {
          grp.close();
        }
      }
      job.progress(i + 1, entries.length);
    }
    zip.end();
    return [{ zip: new Blob(chunks, { type: 'application/zip' }), added, skipped: entries.length - added }, []];
  },

  // A PNG or BMP file packed into a GRP file: { grp, width, height, colours,
  // kind, transparent } or { refused: { code, params } } with the page's
  // words, or { refused: { status, name, texts } } with the library's.
  async pack({ file, background }) {
    let picture;
    try {
      const bytes = await readFileBytes(file);
      if (looksLikeBmp(bytes)) picture = bmpPicture(bytes);
      else if (PNG_SIGNATURE.every((b, i) => bytes[i] === b)) picture = pngPicture(bytes);
      else return [{ refused: { code: 'pack-not-picture', params: {} } }, []];
    } catch (e) {
      if (e instanceof PngError || e instanceof BmpError) return [{ refused: { code: e.code, params: e.params } }, []];
      throw e;
    }
    const { encoded, packed, colours, transparent } = packPicture(picture, background);
    if (packed) {
      const refused = packed.memory ? { code: 'memory' }
        : { status: packed.status, name: api.statusName(packed.status), texts: packed.texts,
          colours: packed.colours, transparent: packed.transparent };
      return [{ refused }, []];
    }
    if (!encoded.file) {
      return [{ refused: encoded.memory ? { code: 'memory' }
        : { status: encoded.status, name: api.statusName(encoded.status), texts: encoded.texts } }, []];
    }
    return [{ grp: encoded.file, width: picture.width, height: picture.height, colours, kind: picture.kind,
      transparent }, [encoded.file.buffer]];
  },

  async version() {
    return [{ version: api.version() }, []];
  },

  // The library's status names and titles, by number, as far as it knows them.
  async statuses() {
    const list = [];
    for (let s = 0; api.statusName(s) !== null; s++) list.push({ status: s, name: api.statusName(s), titles: api.statusTitles(s) });
    return [list, []];
  },
};

self.onmessage = async (event) => {
  const { id, op, args, grant } = event.data;
  if (grant !== undefined) {
    const resolve = grants.get(grant);
    grants.delete(grant);
    if (resolve) resolve();
    return;
  }
  try {
    await ready;
    const job = {
      progress: (done, total) => self.postMessage({ id, progress: [done, total] }),
      token: (bytes) => largeDecodeToken(id, bytes),
    };
    const [result, transfer] = await ops[op](args, job);
    self.postMessage({ id, result }, transfer);
    if (api.m.HEAPU8.buffer.byteLength > MEMORY_KEPT) start();
  } catch (e) {
    // A trap leaves the module's memory in an unknown state: start afresh.
    if (e instanceof WebAssembly.RuntimeError) start();
    self.postMessage({ id, error: String((e && e.message) || e) });
  }
};
