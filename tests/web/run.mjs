// Runs the browser tests against a built page:
//   node --experimental-websocket tests/web/run.mjs [--dist DIR] [--assets DIR] [--out DIR] [--list] [NAME...]
// NAME picks tests whose name contains it (one test alone: its full name). The page is served
// from DIST (build-web/dist) on 127.0.0.1; screenshots go to OUT (build-web/web-tests).

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './cdp.mjs';
import { tests as pageTests } from './suite.mjs';
import { tests as replayTests } from './replays.mjs';
import { startServer, stopServer } from '../../tools/web/serve.mjs';

const tests = [...pageTests, ...replayTests];

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

class Failure extends Error {
  constructor(message, shot) {
    super(message + (shot ? `\n    screenshot: ${shot}` : ''));
  }
}

function parseArgs(argv) {
  const args = { dist: path.join(root, 'build-web/dist'), assets: null, out: path.join(root, 'build-web/web-tests'), list: false, names: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--dist' || a === '--assets' || a === '--out') {
      if (argv[i + 1] === undefined) { console.error(`${a} needs a folder`); process.exit(2); }
      args[a.slice(2)] = path.resolve(argv[++i]);
    } else if (a === '--list') args.list = true;
    else if (a.startsWith('-')) { console.error(`unknown option ${a}`); process.exit(2); }
    else args.names.push(a);
  }
  return args;
}

function findAssets(dist) {
  const candidates = [process.env.QUORRIN_ASSETS, path.join(dist, '../assets'), path.join(root, 'build-web/assets'), path.join(root, 'build/assets')];
  return candidates.find((d) => d && fs.existsSync(path.join(d, 'gfx/Menu_Button.png')));
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (args.list) {
    for (const t of tests) console.log(`${t.name.padEnd(30)} ${t.about}`);
    return 0;
  }
  const chosen = args.names.length ? tests.filter((t) => args.names.some((n) => t.name.includes(n))) : tests;
  if (chosen.length === 0) { console.error(`no test matches ${args.names.join(' ')} (--list shows them)`); return 2; }
  for (const f of ['index.html', 'quorrin.js', 'quorrin.wasm', 'quorrin.data', 'sw.js']) {
    if (!fs.existsSync(path.join(args.dist, f))) { console.error(`web tests: ${path.join(args.dist, f)} is missing; build the page first (tools/web/build.sh)`); return 1; }
  }
  const assets = args.assets || findAssets(args.dist);
  if (!assets) { console.error('web tests: no asset store found (set QUORRIN_ASSETS or pass --assets)'); return 1; }
  fs.mkdirSync(args.out, { recursive: true });

  let server = await startServer({ root: args.dist, port: 0 });
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/`;
  let failed = 0;
  const started = Date.now();
  for (const test of chosen) {
    const browsers = [], pages = [];
    const ctx = {
      root, url, dist: args.dist, assets,
      async browser(flags = []) {
        const b = await launch({ flags });
        browsers.push(b);
        return b;
      },
      watch(page) { pages.push(page); },
      async saveShot(name, bytes) {
        const file = path.join(args.out, `${test.name}--${name}.png`);
        fs.writeFileSync(file, bytes);
        return file;
      },
      expect(ok, message, shot) { if (!ok) throw new Failure(message, shot); },
      fail(message, shot) { throw new Failure(message, shot); },
      async stopServer() { if (server) { await stopServer(server); server = null; } },
      async startServer() { if (!server) server = await startServer({ root: args.dist, port }); },
    };
    const t0 = Date.now();
    try {
      await Promise.race([
        test.run(ctx),
        new Promise((_, reject) => setTimeout(() => reject(new Error('the test took longer than 120 s')), 120000)),
      ]);
      console.log(`PASS ${test.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (err) {
      failed++;
      let message = err instanceof Failure ? err.message : err.stack || String(err);
      const page = pages[pages.length - 1];
      if (page && !/screenshot: /.test(message)) {
        try {
          const bytes = await Promise.race([page.screenshot(), new Promise((_, r) => setTimeout(() => r(new Error('timeout')), 5000))]);
          message += `\n    screenshot: ${await ctx.saveShot('failure', bytes)}`;
        } catch {}
      }
      if (page && page.console.length) message += `\n    page console (last lines):\n      ${page.console.slice(-8).join('\n      ')}`;
      console.log(`FAIL ${test.name} (${((Date.now() - t0) / 1000).toFixed(1)} s): ${message}`);
    } finally {
      for (const b of browsers) await b.close();
      await ctx.startServer();
    }
  }
  if (server) await stopServer(server);
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(failed ? `web tests: ${failed} of ${chosen.length} failed (${seconds} s)` : `web tests: all ${chosen.length} passed (${seconds} s)`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (err) => { console.error(err.stack || err); process.exit(1); });
