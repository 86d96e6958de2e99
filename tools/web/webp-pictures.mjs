// Turns the PNGs of the page's asset store into lossless WebP where that saves enough, under
// their own names (SDL_image tells a picture's kind by its first bytes, and the game keeps the
// names):
//   JOBS=N node tools/web/webp-pictures.mjs CACHE FILE.png...
// In the page a lossless WebP takes about twice as long to decode as the same picture as PNG
// (92 ms against 46-57 ms for the 1200 x 1200 mode select at 4x CPU), and pictures are decoded
// as their scene starts. So a picture becomes WebP only where that saves at least
// MIN_SAVED_PER_MEGAPIXEL bytes per million pixels: the large, plain pictures, which save
// little, stay PNG and cost no more to show than before.
// Only 8-bit RGB and RGBA pictures without a transparent colour are taken: their pixels are the
// same RGBA bytes to every decoder. Each WebP (cwebp -lossless -exact, which also keeps the
// colour of fully transparent pixels) is decoded again by dwebp and compared with the PNG's
// pixels; any difference stops the build. Results are kept in CACHE by the PNG's hash, as the
// slowest pictures take seconds each. Prints one line: how many pictures changed, and the bytes.

import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { decodePng } from './png.mjs';

const run = promisify(execFile);
const MIN_SAVED_PER_MEGAPIXEL = 40000;

// Colour type, bit depth, interlacing, and whether a tRNS chunk comes before the pixels.
function pngKind(bytes) {
  let transparentColour = false;
  for (let pos = 33; pos + 8 <= bytes.length;) {
    const type = bytes.toString('latin1', pos + 4, pos + 8);
    if (type === 'tRNS') transparentColour = true;
    if (type === 'IDAT' || type === 'IEND') break;
    pos += 12 + bytes.readUInt32BE(pos);
  }
  return { colour: bytes[25], depth: bytes[24], interlace: bytes[28], transparentColour };
}

// The RGBA pixels of a PAM file as dwebp writes it (TUPLTYPE RGB_ALPHA, MAXVAL 255).
function decodePam(bytes) {
  const end = bytes.indexOf('ENDHDR\n');
  if (end < 0) throw new Error('no PAM header');
  const fields = Object.fromEntries(bytes.toString('latin1', 0, end).split('\n').slice(1)
    .filter(Boolean).map((line) => line.split(' ')));
  if (fields.DEPTH !== '4' || fields.MAXVAL !== '255') throw new Error(`PAM of depth ${fields.DEPTH}`);
  return { width: +fields.WIDTH, height: +fields.HEIGHT, data: bytes.subarray(end + 7) };
}

async function toWebp(file, cache, work) {
  const png = fs.readFileSync(file);
  const kind = pngKind(png);
  if (kind.depth !== 8 || (kind.colour !== 2 && kind.colour !== 6) || kind.interlace !== 0 || kind.transparentColour)
    return { before: png.length, after: png.length };
  const hash = crypto.createHash('sha256').update(png).digest('hex');
  const kept = path.join(cache, `${hash}.webp`);
  if (!fs.existsSync(kept)) {
    const part = path.join(work, `${hash}.webp`);
    await run('cwebp', ['-quiet', '-lossless', '-z', '9', '-exact', '-metadata', 'none', file, '-o', part]);
    fs.renameSync(part, kept);
  }
  const webp = fs.readFileSync(kept);
  const pixels = png.readUInt32BE(16) * png.readUInt32BE(20);
  if ((png.length - webp.length) * 1e6 < MIN_SAVED_PER_MEGAPIXEL * pixels) return { before: png.length, after: png.length };
  const pam = path.join(work, `${hash}.pam`);
  await run('dwebp', ['-quiet', '-pam', kept, '-o', pam]);
  const a = decodePng(png), b = decodePam(fs.readFileSync(pam));
  fs.rmSync(pam);
  if (a.width !== b.width || a.height !== b.height || !Buffer.from(a.data).equals(b.data))
    throw new Error(`${file} decodes differently as WebP`);
  fs.writeFileSync(file, webp);
  return { before: png.length, after: webp.length, changed: true };
}

const [cache, ...files] = process.argv.slice(2);
if (!cache || !files.length) {
  console.error('usage: node tools/web/webp-pictures.mjs CACHE FILE.png...');
  process.exit(2);
}
fs.mkdirSync(cache, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'webp-pictures-'));
const jobs = Math.max(1, parseInt(process.env.JOBS, 10) || 6);
let next = 0, before = 0, after = 0, changed = 0;
try {
  await Promise.all(Array.from({ length: jobs }, async () => {
    while (next < files.length) {
      const r = await toWebp(files[next++], cache, work);
      before += r.before;
      after += r.after;
      if (r.changed) changed++;
    }
  }));
} catch (e) {
  console.error(`webp-pictures: ${e.message}`);
  process.exitCode = 1;
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
if (!process.exitCode)
  console.log(`webp-pictures: ${changed} of ${files.length} pictures as lossless WebP, ${before} bytes to ${after}`);
