// Decodes the PNG files the tests compare (8-bit grey, RGB, palette-free RGBA, with or without
// alpha, not interlaced) into RGBA pixels.
import { inflateSync } from 'node:zlib';

const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 };

export function decodePng(bytes) {
  const data = Buffer.from(bytes);
  let width = 0, height = 0, type = 0, at = 8;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const kind = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || !(type in CHANNELS) || body[12] !== 0)
        throw new Error(`unsupported PNG (depth ${body[8]}, type ${type}, interlace ${body[12]})`);
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const bpp = CHANNELS[type], stride = width * bpp;
  const rows = Buffer.alloc(stride * height);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? out[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = (line[x] + p) & 255;
    }
    prev = out;
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = rows.subarray(i * bpp, i * bpp + bpp);
    const grey = bpp <= 2;
    rgba[i * 4] = s[0];
    rgba[i * 4 + 1] = grey ? s[0] : s[1];
    rgba[i * 4 + 2] = grey ? s[0] : s[2];
    rgba[i * 4 + 3] = bpp === 2 ? s[1] : bpp === 4 ? s[3] : 255;
  }
  return { width, height, rgba };
}

// Pixels of two images that differ in any channel, and the largest channel difference.
export function comparePixels(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return { sizes: false, pixels: a.width * a.height, maxLevel: 255 };
  let pixels = 0, maxLevel = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    let d = 0;
    for (let c = 0; c < 4; ++c) d = Math.max(d, Math.abs(a.rgba[i + c] - b.rgba[i + c]));
    if (d) ++pixels;
    maxLevel = Math.max(maxLevel, d);
  }
  return { sizes: true, pixels, maxLevel };
}

// Mean absolute channel difference (RGB) of two images over a box {x, y, w, h}.
export function boxDifference(a, b, box) {
  let sum = 0, n = 0;
  for (let y = box.y; y < box.y + box.h; ++y)
    for (let x = box.x; x < box.x + box.w; ++x) {
      const i = (y * a.width + x) * 4, j = (y * b.width + x) * 4;
      for (let c = 0; c < 3; ++c) sum += Math.abs(a.rgba[i + c] - b.rgba[j + c]);
      n += 3;
    }
  return n ? sum / n : 0;
}

// Where two pairs of images changed alike over a box: the pixels that changed by more than
// `level` in any channel from `a0` to `a1`, and from `b0` to `b1`, and how much those two sets
// overlap (shared / either: 1 when they coincide, 0 when they are apart).
export function changeOverlap(a0, a1, b0, b1, box, level) {
  const changed = (p, q, i) => {
    for (let c = 0; c < 3; ++c) if (Math.abs(p.rgba[i + c] - q.rgba[i + c]) > level) return true;
    return false;
  };
  let a = 0, b = 0, both = 0;
  for (let y = box.y; y < box.y + box.h; ++y)
    for (let x = box.x; x < box.x + box.w; ++x) {
      const i = (y * a0.width + x) * 4;
      const ca = changed(a0, a1, i), cb = changed(b0, b1, i);
      a += ca;
      b += cb;
      both += ca && cb;
    }
  const either = a + b - both;
  return { a, b, overlap: either ? both / either : 0 };
}
