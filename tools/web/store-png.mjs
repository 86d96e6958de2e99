// Leaves the pixel data of some PNG files of the page's asset store uncompressed, in place:
//   node tools/web/store-png.mjs FILE...
// The page's files travel brotli-compressed, and brotli packs a PNG's filtered rows much better
// than they are once deflated: a PNG whose rows sit in stored (uncompressed) deflate blocks,
// sent with brotli, can cross the network in far fewer bytes than the smallest deflated one.
// It costs the whole rows in the browser's memory and in the page's offline copy, so a picture
// is stored only where brotli then saves at least MIN_SAVED_PER_MB bytes per million bytes of
// rows (the large, busy pictures), and at least MIN_SAVED bytes in all.
// Only the compressed stream changes: every chunk, the colour type, the bit depth and each
// row's filter stay as they are, so every decoder reads the very same rows; each stored file is
// inflated again and compared with the rows it had, and decoded and compared with the pixels. Files that are not PNG (lossless WebP made
// by webp-pictures.mjs) are left alone. Prints one line: how many pictures changed, and what
// brotli makes of them before and after.

import fs from 'node:fs';
import zlib from 'node:zlib';
import { SIGNATURE, chunk, chunks, decodePng } from './png.mjs';

const MIN_SAVED_PER_MB = 4000;
const MIN_SAVED = 1500;

function fail(message) {
  console.error('store-png: ' + message);
  process.exit(1);
}

// What the page's server sends for these bytes (tools/web/finish-dist.mjs: brotli at 11).
function brotliSize(bytes) {
  return zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }).length;
}

// The file's chunks in order: {type, body}.
function chunksOf(bytes, file) {
  try {
    return chunks(bytes, file);
  } catch (e) {
    fail(e.message);
  }
}

// The same file with its rows in stored deflate blocks, and the rows.
function stored(bytes, file) {
  const list = chunksOf(bytes, file);
  const first = list.findIndex((c) => c.type === 'IDAT');
  if (first < 0) fail(`${file} has no image data`);
  const rows = zlib.inflateSync(Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.body)));
  const packed = zlib.deflateSync(rows, { level: 0 });
  if (!zlib.inflateSync(packed).equals(rows)) fail(`${file}: the stored stream does not inflate to the same rows`);
  const before = list.slice(0, first), after = list.slice(first).filter((c) => c.type !== 'IDAT');
  const out = Buffer.concat([SIGNATURE, ...before.map((c) => chunk(c.type, c.body)), chunk('IDAT', packed),
    ...after.map((c) => chunk(c.type, c.body))]);
  return { out, rows };
}

function main() {
  const files = process.argv.slice(2);
  if (!files.length) fail('usage: node tools/web/store-png.mjs FILE...');
  let changed = 0, sentBefore = 0, sentAfter = 0, rowBytes = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    if (bytes.length < 8 || !bytes.subarray(0, 8).equals(SIGNATURE)) continue;
    const { out, rows } = stored(bytes, file);
    const now = brotliSize(bytes), then = brotliSize(out);
    const saved = now - then;
    if (saved < MIN_SAVED || saved < (MIN_SAVED_PER_MB * rows.length) / 1e6) continue;
    const a = decodePng(bytes), b = decodePng(out);
    if (a.width !== b.width || a.height !== b.height || !a.data.equals(b.data)) fail(`${file} decodes differently once stored`);
    fs.writeFileSync(file, out);
    changed++;
    sentBefore += now;
    sentAfter += then;
    rowBytes += rows.length;
  }
  console.log(`store-png: ${changed} pictures stored, ${sentBefore} bytes with brotli to ${sentAfter} (${rowBytes} bytes of rows)`);
}

main();
