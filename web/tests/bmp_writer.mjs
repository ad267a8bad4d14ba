// BMP files for the tests, written by hand as Paint and ImageMagick write
// them: palettised (1, 4, 8 bits, also RLE8 and the 12-byte OS/2 header),
// 16-bit 5-5-5, 24-bit, 32-bit plain and 32-bit with bit fields and alpha
// in a V4 header. Rows bottom-up unless topDown.

function le(bytes, value, count) {
  for (let k = 0; k < count; k++) bytes.push((value >>> (8 * k)) & 255);
}

// Runs of at most 255 pixels, each row ended, the picture ended.
function rle8(rows) {
  const out = [];
  for (const row of rows) {
    for (let x = 0; x < row.length;) {
      let n = 1;
      while (x + n < row.length && n < 255 && row[x + n] === row[x]) n++;
      out.push(n, row[x]);
      x += n;
    }
    out.push(0, 0);
  }
  out.push(0, 1);
  return out;
}

// { width, height, bits, pixels: indices or [r, g, b, a?] per pixel, palette:
// [[r, g, b]...], rle, core, topDown, alphaMask }
export function writeBmp({ width, height, bits, pixels, palette = [], rle = false, core = false, topDown = false,
  alphaMask = false }) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const source = topDown ? y : height - 1 - y;
    rows.push(pixels.slice(source * width, source * width + width));
  }
  let data = [];
  if (rle) {
    data = rle8(rows);
  } else {
    const stride = Math.ceil((width * bits) / 32) * 4;
    for (const row of rows) {
      const bytes = new Array(stride).fill(0);
      row.forEach((p, x) => {
        if (bits <= 8) {
          const bit = x * bits;
          bytes[bit >> 3] |= p << (8 - bits - (bit & 7));
        } else if (bits === 16) {
          const v = ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
          bytes[2 * x] = v & 255;
          bytes[2 * x + 1] = v >> 8;
        } else {
          const at = x * (bits >> 3);
          bytes[at] = p[2];
          bytes[at + 1] = p[1];
          bytes[at + 2] = p[0];
          if (bits === 32) bytes[at + 3] = alphaMask ? p[3] : 0;
        }
      });
      data.push(...bytes);
    }
  }
  const infoSize = core ? 12 : alphaMask ? 108 : 40;
  const entry = core ? 3 : 4;
  const table = bits <= 8 ? palette.length * entry : 0;
  const pixelAt = 14 + infoSize + table;
  const b = [0x42, 0x4d];
  le(b, pixelAt + data.length, 4);
  le(b, 0, 4);
  le(b, pixelAt, 4);
  le(b, infoSize, 4);
  if (core) {
    le(b, width, 2);
    le(b, height, 2);
    le(b, 1, 2);
    le(b, bits, 2);
  } else {
    le(b, width, 4);
    le(b, topDown ? -height : height, 4);
    le(b, 1, 2);
    le(b, bits, 2);
    le(b, rle ? 1 : alphaMask ? 3 : 0, 4);
    le(b, data.length, 4);
    le(b, 2835, 4);
    le(b, 2835, 4);
    le(b, bits <= 8 ? palette.length : 0, 4);
    le(b, 0, 4);
    if (alphaMask) {
      le(b, 0x00ff0000, 4);
      le(b, 0x0000ff00, 4);
      le(b, 0x000000ff, 4);
      le(b, 0xff000000, 4);
      while (b.length < 14 + infoSize) b.push(0);
    }
  }
  for (const [r, g, bl] of palette) {
    b.push(bl, g, r);
    if (!core) b.push(0);
  }
  b.push(...data);
  return Buffer.from(b);
}
