// The library's public C API, compiled to WebAssembly, as the worker calls it.
// A file's bytes are copied into the module's memory once (GrpFile) and judged
// there with TESMORA_JUDGE_PICTURE, from its first bytes only and under the
// library's default limits; a picture is then decoded once, into memory the
// GrpFile owns until it is closed, and read from there in place.
'use strict';

const TESMORA_OK = 0;
const FORMAT_INDEX8 = 1;
const FORMAT_RGB8 = 2;
const FORMAT_RGBA8 = 3;
const JUDGE_PICTURE = 1;
const LIMIT_UNREACHED = 5; // tesmora_limit's TESMORA_LIMIT_UNREACHED
const PACK_FLATTEN = 1;
const EXPLAIN_CAPACITY = 1024;
// The languages of the page: every sentence of the library is asked in each,
// so that switching the page's language needs no second call.
const LANGUAGES = ['en', 'ja'];

class TesmoraApi {
  constructor(module) {
    this.m = module;
    const words = (p, n) => new Uint32Array(module.HEAPU8.buffer, p >>> 0, n).slice();
    const [size, width, height, depth, expanded, pixelBytes, held, produced, head, complete, container,
      stored, palette, flags, limit, colours, transparent] = words(module._web_info_layout(), 17);
    this.infoSize = size;
    this.field = { width, height, depth, expanded, pixelBytes, held, produced, head, complete, container, stored,
      palette, flags, limit, colours, transparent };
    const [optionsSize, optionFlags, judge] = words(module._web_options_layout(), 3);
    this.options = { size: optionsSize, flags: optionFlags, judge };
    this.decoder = new TextDecoder();
    this.encoder = new TextEncoder();
    this.languageTags = new Map(LANGUAGES.map((l) => [l, this.cStringOf(l)]));
    // The options of a judgement: the defaults (limits and all) but for the judge.
    this.judgeOptions = this.alloc(optionsSize);
    this.m.HEAPU8.fill(0, this.judgeOptions, this.judgeOptions + optionsSize);
    this.setU32(this.judgeOptions, optionsSize);
    this.setU32(this.judgeOptions + judge, JUDGE_PICTURE);
  }

  version() {
    return this.cString(this.m._tesmora_version() >>> 0, 64);
  }

  // The library's name of a status ("ERR_NOT_GRP"), null for one it does not know.
  statusName(status) {
    const p = this.m._tesmora_status_name(status) >>> 0;
    return p ? this.cString(p, 64) : null;
  }

  // The library's title of a status in each of the page's languages.
  statusTitles(status) {
    return this.explain(status, 0);
  }

  // The library's sentence for an outcome, in each of the page's languages.
  explain(status, info) {
    const m = this.m;
    const text = this.alloc(EXPLAIN_CAPACITY);
    try {
      const texts = {};
      for (const [language, tag] of this.languageTags) {
        const n = m._tesmora_explain(status, info, tag, text, EXPLAIN_CAPACITY) >>> 0;
        texts[language] = this.decoder.decode(m.HEAPU8.subarray(text, text + Math.min(n, EXPLAIN_CAPACITY - 1)));
      }
      return texts;
    } finally {
      m._free(text);
    }
  }

  // The bytes of a file in the module's memory, judged; close() gives them back.
  open(bytes) {
    return new GrpFile(this, bytes);
  }

  // A GRP file of `indices` (width x height, top row first) at `input` in the
  // module's memory, or given as bytes, and a 768-byte palette:
  // { status, texts, file } with file null unless status is OK.
  encode(indices, width, height, palette) {
    const m = this.m;
    const word = this.alloc(4);
    let input = 0;
    let pal = 0;
    let out = 0;
    try {
      let status = m._tesmora_encode_bound(width, height, word);
      if (status !== TESMORA_OK) return { status, texts: this.explain(status, 0), file: null };
      const bound = this.u32(word);
      const length = typeof indices === 'number' ? width * height : indices.length;
      if (typeof indices === 'number') {
        input = indices;
      } else {
        input = m._malloc(Math.max(length, 1)) >>> 0;
        if (input) m.HEAPU8.set(indices, input);
      }
      pal = m._malloc(768) >>> 0;
      out = m._malloc(bound) >>> 0;
      if (!input || !pal || !out) return { status: -1, memory: true, file: null };
      m.HEAPU8.set(palette, pal);
      status = m._tesmora_encode(input, length, width, height, 0, pal, out, bound, word);
      const file = status === TESMORA_OK ? m.HEAPU8.slice(out, out + this.u32(word)) : null;
      return { status, texts: this.explain(status, 0), file };
    } finally {
      if (typeof indices !== 'number' && input) m._free(input);
      for (const p of [out, pal, word]) if (p) m._free(p);
    }
  }

  // The one packing policy: truecolour `pixels` (RGB8 or RGBA8) to indices and
  // a palette, or the library's refusal with its numbers. With `background`
  // (0xRRGGBB), pixels that are not opaque are blended onto it instead.
  // { status, texts, colours, transparent, indices (a pointer the caller frees), palette }.
  pack(pixels, format, width, height, background = null) {
    const m = this.m;
    const input = m._malloc(Math.max(pixels.length, 1)) >>> 0;
    const count = width * height;
    const indices = m._malloc(Math.max(count, 1)) >>> 0;
    const info = this.newInfo();
    try {
      if (!input || !indices || !info) return { status: -1, memory: true };
      m.HEAPU8.set(pixels, input);
      const flags = background === null ? 0 : PACK_FLATTEN;
      const status = m._tesmora_pack(input, pixels.length, format, width, height, 0, flags, background || 0, indices,
        count, info);
      const f = this.field;
      const result = { status, texts: this.explain(status, info), colours: this.u32(info + f.colours),
        transparent: this.u32(info + f.transparent), indices: 0,
        palette: m.HEAPU8.slice(info + f.palette, info + f.palette + 768) };
      if (status === TESMORA_OK) result.indices = indices;
      return result;
    } finally {
      m._free(input);
      if (info) m._free(info);
    }
  }

  free(p) {
    if (p) this.m._free(p);
  }

  newInfo() {
    const info = this.m._malloc(this.infoSize) >>> 0;
    if (info) {
      this.m.HEAPU8.fill(0, info, info + this.infoSize);
      this.setU32(info, this.infoSize);
    }
    return info;
  }

  alloc(size) {
    const p = this.m._malloc(size) >>> 0;
    if (p === 0) throw new Error('out of memory');
    return p;
  }

  u32(p) {
    return new DataView(this.m.HEAPU8.buffer).getUint32(p, true);
  }

  setU32(p, value) {
    new DataView(this.m.HEAPU8.buffer).setUint32(p, value, true);
  }

  cString(p, max) {
    const heap = this.m.HEAPU8;
    let end = p;
    while (end < p + max && heap[end] !== 0) end++;
    return this.decoder.decode(heap.subarray(p, end));
  }

  // A string kept in the module's memory for as long as the module lives.
  cStringOf(text) {
    const bytes = this.encoder.encode(text);
    const p = this.alloc(bytes.length + 1);
    this.m.HEAPU8.set(bytes, p);
    this.m.HEAPU8[p + bytes.length] = 0;
    return p;
  }
}

// One file in the module's memory: its judgement at once, its pixels on asking.
class GrpFile {
  constructor(api, bytes) {
    this.api = api;
    const m = api.m;
    this.length = bytes.length;
    this.out = 0;
    this.outSize = 0;
    this.data = api.alloc(Math.max(bytes.length, 1));
    this.info = api.newInfo();
    if (!this.info) {
      m._free(this.data);
      throw new Error('out of memory');
    }
    m.HEAPU8.set(bytes, this.data);
    this.status = m._tesmora_read_info(this.data, this.length, api.judgeOptions, this.info);
    // Cut by the most the stream's bytes can give: the count says by how much, in a decode's words.
    if (this.cutTooShort()) this.status = m._tesmora_read_info(this.data, this.length, 0, this.info);
  }

  // Whether the verdict is that the stream leaves more pixel bytes unreached
  // than the limit allows: of bytes that are only a file's first ones, a
  // verdict on where they end, not on the file.
  cutTooShort() {
    const api = this.api;
    return api.statusName(this.status) === 'ERR_LIMIT' && api.u32(this.info + api.field.limit) === LIMIT_UNREACHED;
  }

  // The most bytes of the file, from its start, that a decode of the picture
  // its head describes reads (the library's tesmora_stream_bound); Infinity
  // when that is not known.
  streamBound() {
    const api = this.api;
    const word = api.alloc(8);
    try {
      if (api.m._tesmora_stream_bound(this.info, word) !== TESMORA_OK) return Infinity;
      const bound = api.u32(word) + api.u32(word + 4) * 2 ** 32;
      return bound < Number.MAX_SAFE_INTEGER ? bound : Infinity;
    } finally {
      api.m._free(word);
    }
  }

  // The bytes `format` takes, or -1 when this page cannot hold them (beyond 32 bits).
  outputSize(format) {
    const api = this.api;
    const word = api.alloc(4);
    try {
      return api.m._tesmora_decoded_size(this.info, format, 0, word) === TESMORA_OK ? api.u32(word) : -1;
    } finally {
      api.m._free(word);
    }
  }

  // Decodes into memory of its own (this.out, this.outSize); false when it
  // cannot have that memory. The status and completeness are the decode's.
  decode(format) {
    const api = this.api;
    const m = api.m;
    const size = this.outputSize(format);
    if (size < 0) return false;
    this.out = m._malloc(Math.max(size, 1)) >>> 0;
    if (this.out === 0) return false;
    this.outSize = size;
    const start = performance.now();
    this.status = m._tesmora_decode(this.data, this.length, 0, format, 0, 0, this.out, size, this.info);
    this.decodeMs = performance.now() - start;
    return true;
  }

  // Decodes scaled to width x height RGBA8 pixels (the library's box filter,
  // memory of the thumbnail, not of the picture) into memory of its own, as decode().
  decodeScaled(width, height) {
    const m = this.api.m;
    const size = width * height * 4;
    this.out = m._malloc(Math.max(size, 1)) >>> 0;
    if (this.out === 0) return false;
    this.outSize = size;
    this.status = m._tesmora_decode_scaled(this.data, this.length, 0, FORMAT_RGBA8, width, height, 0, this.out, size,
      this.info);
    return true;
  }

  // The decoded pixels where they lie: valid until the module's memory grows.
  pixels() {
    return this.api.m.HEAPU8.subarray(this.out, this.out + this.outSize);
  }

  // What the page shows of the outcome.
  verdict() {
    const api = this.api;
    const f = api.field;
    const u32 = (offset) => api.u32(this.info + offset);
    return {
      status: this.status,
      name: api.statusName(this.status),
      titles: api.statusTitles(this.status),
      texts: api.explain(this.status, this.info),
      width: u32(f.width),
      height: u32(f.height),
      depth: u32(f.depth) | 0,
      complete: (u32(f.complete) | 0) === 1 ? true : (u32(f.complete) | 0) === 0 ? false : null,
    };
  }

  palette() {
    const f = this.api.field;
    return this.api.m.HEAPU8.slice(this.info + f.palette, this.info + f.palette + 768);
  }

  close() {
    const m = this.api.m;
    if (this.out) m._free(this.out);
    m._free(this.info);
    m._free(this.data);
    this.out = 0;
  }
}

if (typeof module === 'object') {
  module.exports = { TesmoraApi, TESMORA_OK, FORMAT_INDEX8, FORMAT_RGB8, FORMAT_RGBA8 };
}
