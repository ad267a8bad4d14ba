// The library's public C API, compiled to WebAssembly, as the worker calls it:
// bytes in, verdict, sentence and pixels out. Every call copies its input into
// the module's memory and frees what it took before returning.
'use strict';

const TESMORA_OK = 0;
const FORMAT_INDEX8 = 1;
const FORMAT_RGBA8 = 3;
const EXPLAIN_CAPACITY = 512;

class TesmoraApi {
  constructor(module) {
    this.m = module;
    const layout = module._web_info_layout() >>> 0;
    const words = new Uint32Array(module.HEAPU8.buffer, layout, 13).slice();
    const [size, width, height, depth, expanded, pixelBytes, held, produced, head, complete, container,
      stored, palette] = words;
    this.infoSize = size;
    this.field = { width, height, depth, expanded, pixelBytes, held, produced, head, complete, container, stored,
      palette };
    this.decoder = new TextDecoder();
  }

  version() {
    return this.cString(this.m._tesmora_version() >>> 0, 64);
  }

  // The verdict and its sentence; with `format`, the pixels too (a copy).
  // `pixels` is null for a file that is no picture and for format 0;
  // `memory` is true when this page could not hold the decoded picture.
  decode(bytes, format) {
    const m = this.m;
    const data = this.alloc(Math.max(bytes.length, 1));
    const info = this.alloc(this.infoSize);
    const word = this.alloc(4);
    let out = 0;
    try {
      m.HEAPU8.set(bytes, data);
      m.HEAPU8.fill(0, info, info + this.infoSize);
      new DataView(m.HEAPU8.buffer).setUint32(info, this.infoSize, true);
      let status = m._tesmora_read_info(data, bytes.length, 0, info);
      let pixels = null;
      let memory = false;
      let decodeMs = 0;
      if (status === TESMORA_OK && format) {
        // A picture this build cannot hold (its size beyond 32 bits, or more
        // memory than the page may have) is the page's limit, not the file's fault.
        if (m._tesmora_decoded_size(info, format, 0, word) !== TESMORA_OK) {
          memory = true;
        } else {
          const size = this.u32(word);
          out = m._malloc(Math.max(size, 1)) >>> 0;
          if (out === 0) {
            memory = true;
          } else {
            const start = performance.now();
            status = m._tesmora_decode(data, bytes.length, 0, format, 0, 0, out, size, info);
            decodeMs = performance.now() - start;
            if (status === TESMORA_OK) pixels = m.HEAPU8.slice(out, out + size);
          }
        }
      }
      return { status, text: this.explain(status, info), statusText: this.statusText(status),
        info: this.readInfo(info), pixels, memory, decodeMs };
    } finally {
      if (out) m._free(out);
      m._free(word);
      m._free(info);
      m._free(data);
    }
  }

  // A GRP file of `indices` (width x height, top row first) and a 768-byte
  // palette: { status, text, file } with file null unless status is OK.
  encode(indices, width, height, palette) {
    const m = this.m;
    const word = this.alloc(4);
    let input = 0;
    let pal = 0;
    let out = 0;
    try {
      let status = m._tesmora_encode_bound(width, height, word);
      if (status !== TESMORA_OK) return { status, text: this.explain(status, 0), file: null };
      const bound = this.u32(word);
      input = m._malloc(Math.max(indices.length, 1)) >>> 0;
      pal = m._malloc(768) >>> 0;
      out = m._malloc(bound) >>> 0;
      if (!input || !pal || !out) return { status: -1, text: '', file: null, memory: true };
      m.HEAPU8.set(indices, input);
      m.HEAPU8.set(palette, pal);
      status = m._tesmora_encode(input, indices.length, width, height, 0, pal, out, bound, word);
      const file = status === TESMORA_OK ? m.HEAPU8.slice(out, out + this.u32(word)) : null;
      return { status, text: this.explain(status, 0), file };
    } finally {
      for (const p of [out, pal, input, word]) if (p) m._free(p);
    }
  }

  statusText(status) {
    return this.cString(this.m._tesmora_status_text(status) >>> 0, 128);
  }

  explain(status, info) {
    const m = this.m;
    const text = this.alloc(EXPLAIN_CAPACITY);
    try {
      const n = m._tesmora_explain(status, info, 0, text, EXPLAIN_CAPACITY) >>> 0;
      return this.decoder.decode(m.HEAPU8.subarray(text, text + Math.min(n, EXPLAIN_CAPACITY - 1)));
    } finally {
      m._free(text);
    }
  }

  readInfo(info) {
    const f = this.field;
    const u32 = (offset) => this.u32(info + offset);
    return {
      width: u32(f.width),
      height: u32(f.height),
      depth: u32(f.depth) | 0,
      expandedLength: u32(f.expanded),
      pixelBytes: u32(f.pixelBytes),
      pixelBytesProduced: u32(f.produced),
      complete: u32(f.complete) === 1,
      palette: this.m.HEAPU8.slice(info + f.palette, info + f.palette + 768),
    };
  }

  alloc(size) {
    const p = this.m._malloc(size) >>> 0;
    if (p === 0) throw new Error('out of memory');
    return p;
  }

  u32(p) {
    return new DataView(this.m.HEAPU8.buffer).getUint32(p, true);
  }

  cString(p, max) {
    const heap = this.m.HEAPU8;
    let end = p;
    while (end < p + max && heap[end] !== 0) end++;
    return this.decoder.decode(heap.subarray(p, end));
  }
}

if (typeof module === 'object') module.exports = { TesmoraApi, TESMORA_OK, FORMAT_INDEX8, FORMAT_RGBA8 };
