// Packs an asset store into the page's two data files:
//   node tools/web/pack.mjs STORE TITLE_LIST DIST
// DIST/quorrin.data holds the files TITLE_LIST names (what the title screen reads, see
// list-title-files.sh), DIST/quorrin-rest.data every other file of STORE. The page fetches the
// first with the code and starts the game on it, the second behind it (src/web/packs.js).
// A pack: "QPK1", the length of its index (4 bytes, little-endian), the index as JSON
// ([{"path": "gfx/Title.png", "size": 42398}, ...]), then the files' bytes in the index's order.

import fs from 'node:fs';
import path from 'node:path';

function fail(message) {
  console.error('pack: ' + message);
  process.exit(1);
}

function listFiles(dir, prefix = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const rel = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) out.push(...listFiles(dir, rel));
    else if (entry.isFile()) out.push(rel);
  }
  return out.sort();
}

export function pack(store, files) {
  const index = files.map((file) => ({ path: file, size: fs.statSync(path.join(store, file)).size }));
  const json = Buffer.from(JSON.stringify(index));
  const head = Buffer.alloc(8);
  head.write('QPK1', 0, 'latin1');
  head.writeUInt32LE(json.length, 4);
  return Buffer.concat([head, json, ...files.map((file) => fs.readFileSync(path.join(store, file)))]);
}

function main() {
  const [store, titleList, dist] = process.argv.slice(2);
  if (!store || !titleList || !dist) fail('usage: node tools/web/pack.mjs STORE TITLE_LIST DIST');
  if (!fs.existsSync(store) || !fs.statSync(store).isDirectory()) fail(`${store} is not a folder`);
  const all = listFiles(store);
  const title = fs.readFileSync(titleList, 'utf8').split('\n').map((l) => l.trim()).filter(Boolean);
  const missing = title.filter((file) => !all.includes(file));
  if (missing.length) fail(`${titleList} names files the store lacks: ${missing.join(', ')}`);
  const rest = all.filter((file) => !title.includes(file));
  fs.mkdirSync(dist, { recursive: true });
  const first = pack(store, title), second = pack(store, rest);
  fs.writeFileSync(path.join(dist, 'quorrin.data'), first);
  fs.writeFileSync(path.join(dist, 'quorrin-rest.data'), second);
  console.log(`pack: quorrin.data ${title.length} files ${first.length} bytes, quorrin-rest.data ${rest.length} files ${second.length} bytes`);
}

main();
