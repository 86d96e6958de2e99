// PNG pictures for the web tools: decode (8-bit grey, grey+alpha, RGB, RGBA, palette;
// non-interlaced), encode RGBA, scale and sample. Enough for the icons the page installs with
// and for reading the browser's screenshots in the tests, with nothing but node's zlib.

import zlib from 'node:zlib';

export const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// CRC-32 of the PNG chunks.
const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(buffers) {
  let c = 0xffffffff;
  for (const b of buffers) for (let i = 0; i < b.length; i++) c = CRC_TABLE[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// Decodes a PNG file's bytes into {width, height, data: RGBA bytes}; throws on what it cannot read.
export function decodePng(bytes) {
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('png: not a PNG file');
  let pos = 8, header = null, palette = null, transparency = null;
  const idat = [];
  while (pos + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.toString('latin1', pos + 4, pos + 8);
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    if (body.length !== length) throw new Error('png: truncated chunk ' + type);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    } else if (type === 'PLTE') palette = body;
    else if (type === 'tRNS') transparency = body;
    else if (type === 'IDAT') idat.push(body);
    else if (type === 'IEND') break;
    pos += 12 + length;
  }
  if (!header) throw new Error('png: no header');
  const { width, height, depth, colour, interlace } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colour];
  if (depth !== 8 || !channels || interlace !== 0)
    throw new Error(`png: unsupported format (depth ${depth}, colour type ${colour}, interlace ${interlace})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error('png: image data too short');
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : null;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = prev ? prev[i] : 0;
      const c = prev && i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error('png: bad filter ' + filter);
      out[i] = v & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    const s = p * channels, d = p * 4;
    if (colour === 6) pixels.copy(data, d, s, s + 4);
    else if (colour === 2) { data[d] = pixels[s]; data[d + 1] = pixels[s + 1]; data[d + 2] = pixels[s + 2]; data[d + 3] = 255; }
    else if (colour === 0) { data[d] = data[d + 1] = data[d + 2] = pixels[s]; data[d + 3] = 255; }
    else if (colour === 4) { data[d] = data[d + 1] = data[d + 2] = pixels[s]; data[d + 3] = pixels[s + 1]; }
    else {
      const i = pixels[s];
      if (!palette || i * 3 + 2 >= palette.length) throw new Error('png: palette index out of range');
      data[d] = palette[i * 3]; data[d + 1] = palette[i * 3 + 1]; data[d + 2] = palette[i * 3 + 2];
      data[d + 3] = transparency && i < transparency.length ? transparency[i] : 255;
    }
  }
  return { width, height, data };
}

// A PNG file's chunks in order, {type, body}, up to its end chunk; throws, naming `file`, on a
// file that is not a PNG or whose chunks run past its end.
export function chunks(bytes, file) {
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error(`${file} is not a PNG file`);
  const out = [];
  for (let pos = 8; pos + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.toString('latin1', pos + 4, pos + 8);
    if (pos + 12 + length > bytes.length) throw new Error(`${file}: chunk ${type} runs past the end`);
    out.push({ type, body: bytes.subarray(pos + 8, pos + 8 + length) });
    pos += 12 + length;
    if (type === 'IEND') break;
  }
  if (!out.length || out[out.length - 1].type !== 'IEND') throw new Error(`${file} has no end chunk`);
  return out;
}

// One chunk: its length, type, body and CRC.
export function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32([head.subarray(4), body]), 0);
  return Buffer.concat([head, body, crc]);
}

// Encodes {width, height, data: RGBA} as PNG bytes.
export function encodePng({ width, height, data }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; header[9] = 6; header[10] = 0; header[11] = 0; header[12] = 0;
  const stride = width * 4;
  const raw = Buffer.alloc(height * (stride + 1));
  for (let y = 0; y < height; y++) {
    raw[y * (stride + 1)] = 0;
    data.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  }
  return Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// Scales a picture to width x height: each target pixel averages the source area it covers
// (weighted by alpha, so transparent edges do not darken), which also makes a smooth enlargement.
export function scalePicture(src, width, height) {
  const data = Buffer.alloc(width * height * 4);
  const sx = src.width / width, sy = src.height / height;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      // The covered area, widened to at least one source pixel for enlargements.
      const cx = (x + 0.5) * sx, cy = (y + 0.5) * sy;
      const hx = Math.max(sx, 1) / 2, hy = Math.max(sy, 1) / 2;
      const x0 = cx - hx, x1 = cx + hx, y0 = cy - hy, y1 = cy + hy;
      let r = 0, g = 0, b = 0, a = 0, w = 0;
      for (let py = Math.max(0, Math.floor(y0)); py < Math.min(src.height, Math.ceil(y1)); py++) {
        const wy = Math.min(y1, py + 1) - Math.max(y0, py);
        for (let px = Math.max(0, Math.floor(x0)); px < Math.min(src.width, Math.ceil(x1)); px++) {
          const wx = Math.min(x1, px + 1) - Math.max(x0, px);
          const weight = wx * wy;
          if (weight <= 0) continue;
          const i = (py * src.width + px) * 4, alpha = src.data[i + 3] * weight;
          r += src.data[i] * alpha; g += src.data[i + 1] * alpha; b += src.data[i + 2] * alpha;
          a += alpha; w += weight;
        }
      }
      const d = (y * width + x) * 4;
      if (a > 0) { data[d] = Math.round(r / a); data[d + 1] = Math.round(g / a); data[d + 2] = Math.round(b / a); }
      data[d + 3] = w > 0 ? Math.round(a / w) : 0;
    }
  }
  return { width, height, data };
}

// The mean colour [r, g, b] of the opaque pixels of a rectangle (clipped to the picture).
export function meanColour(picture, x, y, w, h) {
  let r = 0, g = 0, b = 0, n = 0;
  const x0 = Math.max(0, Math.floor(x)), x1 = Math.min(picture.width, Math.max(x0 + 1, Math.ceil(x + w)));
  const y0 = Math.max(0, Math.floor(y)), y1 = Math.min(picture.height, Math.max(y0 + 1, Math.ceil(y + h)));
  for (let py = y0; py < y1; py++)
    for (let px = x0; px < x1; px++) {
      const i = (py * picture.width + px) * 4;
      if (picture.data[i + 3] < 128) continue;
      r += picture.data[i]; g += picture.data[i + 1]; b += picture.data[i + 2]; n++;
    }
  return n ? [r / n, g / n, b / n] : null;
}

// '#rrggbb' of a colour.
export function hexColour([r, g, b]) {
  return '#' + [r, g, b].map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
}
