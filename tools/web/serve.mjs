// Serves a built page folder over HTTP for the browser and the tests:
//   node tools/web/serve.mjs DIST [--port N] [--public]
// 127.0.0.1 only, unless --public: then every interface, so a phone on the same network can
// load the game's files (anyone on that network can). Gzip where the client takes it, the right
// types (application/wasm for the code), and caching that suits a service-worker page: every
// answer is revalidated (ETag, 304), so a new build is seen at the next visit.

import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
};
// Pictures are compressed already; gzip only costs time there.
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.json', '.webmanifest', '.css', '.svg', '.txt', '.map']);

// The file a request path names inside root, or null when it leaves root or cannot be a file.
export function resolveRequestPath(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || !decoded.startsWith('/')) return null;
  if (decoded.split('/').some((part) => part === '..')) return null;
  if (decoded.endsWith('/')) decoded += 'index.html';
  const file = path.join(root, decoded);
  const rel = path.relative(root, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return null;
  return file;
}

// Files up to this size are gzipped (and the result kept); larger ones are streamed as they
// are, never held in memory.
const GZIP_LIMIT = 32 * 1024 * 1024;

// Whether real (a resolved path) lies inside the folder realRoot.
function inside(realRoot, real) {
  return real === realRoot || real.startsWith(realRoot.endsWith(path.sep) ? realRoot : realRoot + path.sep);
}

// Starts serving root; resolves to the server once it listens ({port: 0} picks a free port).
// Answers are counted in server.stats for the benchmarks: bytes sent per path.
// Every request gets an answer whatever happens to its file: 404 for a file that is not there
// (or is gone by the time it is opened), 500 for one that cannot be read; serving goes on.
// A path whose real location (symbolic links followed) is outside root is not there.
export function startServer({ root, port = 8080, host = '127.0.0.1', log = false }) {
  root = path.resolve(root);
  let realRoot;
  try {
    realRoot = fs.realpathSync(root);
  } catch {
    realRoot = root;
  }
  const gzipCache = new Map();   // file -> {mtime, size, bytes}
  const stats = { requests: 0, bytesByPath: new Map() };

  function gzipped(file, st) {
    const hit = gzipCache.get(file);
    if (hit && hit.mtime === st.mtimeMs && hit.size === st.size) return hit.bytes;
    const bytes = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
    gzipCache.set(file, { mtime: st.mtimeMs, size: st.size, bytes });
    return bytes;
  }

  function count(urlPath, n) {
    stats.bytesByPath.set(urlPath, (stats.bytesByPath.get(urlPath) || 0) + n);
  }

  function send(res, status, headers, body, head, urlPath) {
    res.writeHead(status, headers);
    res.end(head ? undefined : body);
    count(urlPath, head || !body ? 0 : body.length);
  }

  function notFound(res, head, urlPath) {
    send(res, 404, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' }, 'not found\n', head, urlPath);
  }

  // A failure while answering: the answer the request still gets, or, once part of the file
  // went out, the connection closed (the client sees the answer cut short).
  function failed(res, err, head, urlPath, url) {
    const gone = err && (err.code === 'ENOENT' || err.code === 'ENOTDIR');
    if (log || !gone) console.error(`serve: ${url}: ${err && err.message ? err.message : err}`);
    if (res.headersSent) {
      res.destroy();
      return;
    }
    if (gone) notFound(res, head, urlPath);
    else send(res, 500, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' }, 'cannot read the file\n', head, urlPath);
  }

  function answer(req, res, urlPath, head) {
    const file = resolveRequestPath(root, req.url || '/');
    let real = null;
    if (file) {
      try {
        real = fs.realpathSync(file);
      } catch (err) {
        if (err.code !== 'ENOENT' && err.code !== 'ENOTDIR' && err.code !== 'ELOOP') throw err;
      }
    }
    const st = real && inside(realRoot, real) ? fs.statSync(real) : null;
    if (!st || !st.isFile()) {
      notFound(res, head, urlPath);
      if (log) console.log(`404 ${req.url}`);
      return;
    }
    const ext = path.extname(file).toLowerCase();
    const accepts = /\bgzip\b/.test(String(req.headers['accept-encoding'] || ''));
    const useGzip = accepts && COMPRESSIBLE.has(ext) && st.size <= GZIP_LIMIT;
    const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${useGzip ? '-gz' : ''}"`;
    const headers = {
      'Content-Type': TYPES[ext] || 'application/octet-stream',
      // Always revalidated: file names carry no version, the service worker keeps the copies.
      'Cache-Control': 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
      // Cross-origin isolation: the page loads nothing from elsewhere, and it gives the game a
      // finer clock (performance.now() in 5 µs steps instead of 100 µs).
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    };
    if (path.basename(file) === 'sw.js') headers['Service-Worker-Allowed'] = '/';
    if (req.headers['if-none-match'] === etag) {
      send(res, 304, headers, null, true, urlPath);
      return;
    }
    if (useGzip) {
      const body = gzipped(real, st);
      headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = body.length;
      send(res, 200, headers, body, head, urlPath);
      if (log) console.log(`200 ${req.url} ${body.length}`);
      return;
    }
    headers['Content-Length'] = st.size;
    if (head || st.size === 0) {
      send(res, 200, headers, null, true, urlPath);
      return;
    }
    // Streamed: the answer starts once the file is open, so a file that is gone or unreadable
    // by then still gets its 404 or 500.
    const stream = fs.createReadStream(real, { start: 0, end: st.size - 1 });
    let sent = 0;
    stream.once('open', () => {
      res.writeHead(200, headers);
      stream.on('data', (chunk) => { sent += chunk.length; });
      stream.pipe(res);
    });
    stream.once('error', (err) => failed(res, err, head, urlPath, req.url));
    stream.once('end', () => {
      count(urlPath, sent);
      if (log) console.log(`200 ${req.url} ${sent}`);
    });
    res.once('close', () => stream.destroy());
  }

  const server = http.createServer((req, res) => {
    stats.requests++;
    const urlPath = (req.url || '/').split('?')[0];
    const head = req.method === 'HEAD';
    if (req.method !== 'GET' && !head) {
      send(res, 405, { Allow: 'GET, HEAD', 'Content-Type': 'text/plain' }, 'method not allowed\n', false, urlPath);
      return;
    }
    try {
      answer(req, res, urlPath, head);
    } catch (err) {
      failed(res, err, head, urlPath, req.url);
    }
  });
  server.stats = stats;
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

// Stops a server at once, open keep-alive connections included.
export function stopServer(server) {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections?.();
  });
}

function usage() {
  return 'usage: node tools/web/serve.mjs DIST [--port N] [--public]';
}

async function main(argv) {
  let root = null, port = 8080, isPublic = false, log = false;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--port') {
      const v = argv[++i];
      if (v === undefined || !/^\d{1,5}$/.test(v) || +v > 65535) {
        console.error(`serve: --port needs a number from 0 to 65535, not ${v === undefined ? 'nothing' : JSON.stringify(v)}`);
        process.exit(2);
      }
      port = +v;
    } else if (a === '--public') isPublic = true;
    else if (a === '--log') log = true;
    else if (a === '--help' || a === '-h') { console.log(usage()); return; }
    else if (a.startsWith('-') || root !== null) { console.error(`serve: unexpected argument ${a}\n${usage()}`); process.exit(2); }
    else root = a;
  }
  if (root === null) { console.error(usage()); process.exit(2); }
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: ${root} holds no index.html: build the page first (tools/web/build.sh)`);
    process.exit(1);
  }
  let server;
  try {
    server = await startServer({ root, port, host: isPublic ? '0.0.0.0' : '127.0.0.1', log });
  } catch (err) {
    console.error(`serve: cannot listen on port ${port}: ${err.message}`);
    process.exit(1);
  }
  const actual = server.address().port;
  console.log(`Quorrin is served at http://127.0.0.1:${actual}/`);
  if (isPublic) {
    for (const addrs of Object.values(os.networkInterfaces()))
      for (const a of addrs || []) if (a.family === 'IPv4' && !a.internal) console.log(`  on the network: http://${a.address}:${actual}/`);
    console.log('  Anyone on this network can load the game from these addresses. Over a network address the');
    console.log('  browser gives no secure context: the game plays, but does not install or work offline.');
  }
  console.log('Press Ctrl+C to stop.');
  const stop = () => stopServer(server).then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) main(process.argv.slice(2));
