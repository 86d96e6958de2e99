// Deflates the pixel data of PNG files again with zopfli, in place:
//   node tools/web/deflate-png.mjs CACHE FILE...     (JOBS=N zopfli runs at once, 6 by default)
// Only the compressed stream changes: every chunk, the colour type, the bit depth and each
// row's filter stay as they are, so the decoded rows are the very bytes they were. A file is
// rewritten only when it comes out smaller. Zopfli is slow, so each result is kept in CACHE
// under the hash of the file it was made from, and a later build takes it from there.

import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { SIGNATURE, chunk, chunks } from './png.mjs';


function fail(message) {
  console.error('deflate-png: ' + message);
  process.exit(1);
}

// The file's chunks in order: {type, body}.
function chunksOf(bytes, file) {
  try {
    return chunks(bytes, file);
  } catch (e) {
    fail(e.message);
  }
}

function zopfli(raw, work) {
  const input = path.join(work, crypto.randomBytes(8).toString('hex'));
  fs.writeFileSync(input, raw);
  return new Promise((resolve, reject) => {
    execFile('zopfli', ['--zlib', '-c', input], { encoding: 'buffer', maxBuffer: 1 << 30 }, (err, stdout) => {
      fs.rmSync(input, { force: true });
      if (err) reject(new Error(`zopfli: ${err.message}`));
      else resolve(stdout);
    });
  });
}

// The file's bytes with its pixel data deflated by zopfli, or the bytes as they were.
async function smaller(bytes, file, work) {
  const list = chunksOf(bytes, file);
  const first = list.findIndex((c) => c.type === 'IDAT');
  if (first < 0) fail(`${file} has no image data`);
  const idat = list.filter((c) => c.type === 'IDAT');
  const raw = zlib.inflateSync(Buffer.concat(idat.map((c) => c.body)));
  const packed = await zopfli(raw, work);
  if (!zlib.inflateSync(packed).equals(raw)) fail(`${file}: zopfli's stream does not inflate to the same rows`);
  const before = list.slice(0, first), after = list.slice(first).filter((c) => c.type !== 'IDAT');
  const result = Buffer.concat([SIGNATURE, ...before.map((c) => chunk(c.type, c.body)), chunk('IDAT', packed),
    ...after.map((c) => chunk(c.type, c.body))]);
  return result.length < bytes.length ? result : bytes;
}

async function main() {
  const [cache, ...files] = process.argv.slice(2);
  if (!cache || !files.length) fail('usage: node tools/web/deflate-png.mjs CACHE FILE...');
  fs.mkdirSync(cache, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'deflate-png-'));
  const jobs = Math.max(1, parseInt(process.env.JOBS, 10) || 6);
  let next = 0, before = 0, after = 0, made = 0;
  async function worker() {
    while (next < files.length) {
      const file = files[next++];
      const bytes = fs.readFileSync(file);
      const key = crypto.createHash('sha256').update(bytes).digest('hex');
      const kept = path.join(cache, key + '.png');
      let out;
      if (fs.existsSync(kept)) {
        out = fs.readFileSync(kept);
      } else {
        out = await smaller(bytes, file, work);
        fs.writeFileSync(kept + '.part', out);
        fs.renameSync(kept + '.part', kept);
        made++;
      }
      if (out !== bytes && !out.equals(bytes)) fs.writeFileSync(file, out);
      before += bytes.length;
      after += out.length;
    }
  }
  try {
    await Promise.all(Array.from({ length: jobs }, worker));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`deflate-png: ${files.length} pictures (${made} deflated anew), ${before} bytes to ${after}`);
}

main().catch((err) => fail(err.message));
