// The page's server against files that fail: unreadable, removed and rewritten while served,
// larger than 2 GiB, and symbolic links out of its folder. Every request is answered and the
// server goes on serving. Needs no browser:
//   node tests/web/serve_test.mjs
// The server runs as a program of its own; as root it runs as the user nobody, whom file
// permissions stop.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.resolve(here, '../../tools/web/serve.mjs');

// A GET or HEAD; resolves to {status, length, headers}, reading at most `limit` bytes of the body.
function request(port, urlPath, { method = 'GET', headers = {}, limit = Infinity } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: urlPath, method, headers }, (res) => {
      let length = 0;
      res.on('data', (chunk) => {
        length += chunk.length;
        if (length >= limit) {
          req.destroy();
          resolve({ status: res.statusCode, length, headers: res.headers, cut: true });
        }
      });
      res.on('end', () => resolve({ status: res.statusCode, length, headers: res.headers }));
      res.on('error', () => resolve({ status: res.statusCode, length, headers: res.headers, cut: true }));
    });
    req.on('error', reject);
    req.setTimeout(20000, () => req.destroy(new Error(`${urlPath}: no answer in 20 s`)));
    req.end();
  });
}

function startServing(root) {
  const asRoot = process.getuid && process.getuid() === 0;
  const child = spawn(process.execPath, [serveScript, root, '--port', '0'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    ...(asRoot ? { uid: 65534, gid: 65534 } : {}),
  });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, port: +m[1], errors: () => errors });
    });
    child.once('exit', (code) => reject(new Error(`the server ended (${code}) before it listened: ${errors}`)));
  });
}

async function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-serve-'));
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-outside-'));
  const failures = [];
  let server = null;
  try {
    for (const dir of [root, outside]) fs.chmodSync(dir, 0o755);
    fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>Quorrin</title>\n');
    fs.writeFileSync(path.join(root, 'locked.js'), 'secret\n');
    fs.chmodSync(path.join(root, 'locked.js'), 0o000);
    fs.writeFileSync(path.join(outside, 'private.txt'), 'not for the page\n');
    fs.symlinkSync('/', path.join(root, 'rootlink'));
    fs.symlinkSync(outside, path.join(root, 'outlink'));
    fs.symlinkSync('index.html', path.join(root, 'inlink.html'));
    fs.symlinkSync('nowhere.js', path.join(root, 'dangling.js'));
    // Over 2 GiB without taking the disk: a file with a hole.
    const big = path.join(root, 'big.data');
    fs.writeFileSync(big, 'start');
    fs.truncateSync(big, 2 ** 31 + 4096);
    const churn = path.join(root, 'churn.js');
    fs.writeFileSync(churn, 'x'.repeat(100000));

    server = await startServing(root);
    const port = server.port;
    const check = async (what, fn) => {
      try {
        await fn();
        console.log(`PASS ${what}`);
      } catch (err) {
        failures.push(what);
        console.log(`FAIL ${what}: ${err.message}`);
      }
      // Whatever happened, the server still serves.
      const alive = await request(port, '/');
      if (alive.status !== 200) {
        failures.push(`${what}: serving afterwards`);
        console.log(`FAIL ${what}: the page is not served afterwards (${alive.status})\n${server.errors()}`);
      }
    };

    await check('an unreadable file answers 500', async () => {
      for (const headers of [{}, { 'Accept-Encoding': 'gzip' }]) {
        const r = await request(port, '/locked.js', { headers });
        assert.equal(r.status, 500, `answered ${r.status} (gzip: ${!!headers['Accept-Encoding']})`);
      }
    });
    await check('links out of the folder are not followed', async () => {
      for (const p of ['/rootlink/etc/passwd', '/outlink/private.txt', '/dangling.js'])
        assert.equal((await request(port, p)).status, 404, p);
      assert.equal((await request(port, '/inlink.html')).status, 200, 'a link inside the folder');
    });
    await check('a file over 2 GiB is streamed', async () => {
      for (const headers of [{}, { 'Accept-Encoding': 'gzip' }]) {
        const r = await request(port, '/big.data', { headers, limit: 1 << 20 });
        assert.equal(r.status, 200);
        assert.equal(+r.headers['content-length'], 2 ** 31 + 4096);
        assert.equal(r.headers['content-encoding'], undefined, 'not compressed in memory');
        assert.ok(r.length >= 1 << 20);
      }
      const h = await request(port, '/big.data', { method: 'HEAD' });
      assert.equal(h.status, 200);
    });
    await check('a file removed and rewritten while served answers 200 or 404', async () => {
      let rewriting = true;
      const writer = (async () => {
        while (rewriting) {
          try { fs.unlinkSync(churn); } catch {}
          await new Promise((r) => setImmediate(r));
          fs.writeFileSync(churn, 'y'.repeat(100000));
          await new Promise((r) => setImmediate(r));
        }
      })();
      const seen = new Map();
      try {
        for (let i = 0; i < 300; i++) {
          const headers = i % 2 ? { 'Accept-Encoding': 'gzip' } : {};
          const r = await request(port, '/churn.js', { headers });
          seen.set(r.status, (seen.get(r.status) || 0) + 1);
          assert.ok(r.status === 200 || r.status === 404, `answered ${r.status}`);
        }
      } finally {
        rewriting = false;
        await writer;
      }
      assert.ok(seen.get(200) > 0, `answers: ${JSON.stringify([...seen])}`);
    });
  } finally {
    if (server) server.child.kill('SIGTERM');
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(outside, { recursive: true, force: true });
  }
  console.log(failures.length ? `serve tests: ${failures.length} failed` : 'serve tests: all passed');
  return failures.length ? 1 : 0;
}

main().then((code) => process.exit(code), (err) => {
  console.error(err.stack || err);
  process.exit(1);
});
