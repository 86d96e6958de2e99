// Checks that every PNG of one asset store decodes to the very same picture in another:
//   node tools/web/same-pixels.mjs ORIGINAL PACKED
// The same size, colour type, bit depth and interlacing, and the same pixels byte for byte.
// Prints one line per difference and exits 1 when there is any.

import fs from 'node:fs';
import path from 'node:path';
import { decodePng } from './png.mjs';

function pngs(dir, prefix = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const rel = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) out.push(...pngs(dir, rel));
    else if (entry.name.toLowerCase().endsWith('.png')) out.push(rel);
  }
  return out.sort();
}

// Colour type, bit depth and interlacing from the header.
function header(bytes) {
  return `${bytes[24]}/${bytes[25]}/${bytes[28]}`;
}

const [original, packed] = process.argv.slice(2);
if (!original || !packed) {
  console.error('usage: node tools/web/same-pixels.mjs ORIGINAL PACKED');
  process.exit(2);
}
let differ = 0, saved = 0;
const files = pngs(original);
for (const file of files) {
  const a = fs.readFileSync(path.join(original, file));
  const packedFile = path.join(packed, file);
  if (!fs.existsSync(packedFile)) { console.error(`same-pixels: ${file} is missing from ${packed}`); differ++; continue; }
  const b = fs.readFileSync(packedFile);
  saved += a.length - b.length;
  let why = null;
  if (header(a) !== header(b)) why = `header ${header(a)} became ${header(b)}`;
  else {
    const pa = decodePng(a), pb = decodePng(b);
    if (pa.width !== pb.width || pa.height !== pb.height) why = `size ${pa.width}x${pa.height} became ${pb.width}x${pb.height}`;
    else if (!Buffer.from(pa.data).equals(Buffer.from(pb.data))) why = 'pixels differ';
  }
  if (why) { console.error(`same-pixels: ${file}: ${why}`); differ++; }
}
if (differ) process.exit(1);
console.log(`same-pixels: ${files.length} pictures decode the same, ${saved} bytes fewer`);
