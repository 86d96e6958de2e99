// Measures the browser version in this machine's headless Chromium, served from loopback, and
// writes the figures into docs/performance.md (the "Browser" section, replaced on every run):
//   node --experimental-websocket bench/web_report.mjs [--dist DIR] [--bench-dist DIR] [--runs N] [--no-write]
// DIST is the page players download (build-web/dist); BENCH_DIST the same page with the
// play-step benchmark's export (build-web/bench-dist, made by tools/web/build.sh --bench,
// which runs here when it is missing).
// 1. bytes sent for a first visit (gzip), in all and per file (goal: at most 5 MB);
// 2. navigation to the first title frame, cold (fresh profile) and from the service worker
//    (goal: at most 1.5 s), median of N runs each;
// 3. the play screen's frame step in the page against the native bench_play_step (goal:
//    median within 3x);
// 4. the page's memory: JavaScript heap plus the game's WebAssembly memory (goal: at most
//    100 MB), beside the renderer process's resident size.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep } from '../tests/web/cdp.mjs';
import { Game } from '../tests/web/game.mjs';
import { startServer, stopServer } from '../tools/web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PHONE = { width: 360, height: 640, dpr: 2 };
const BEGIN = '<!-- browser figures: written by bench/web_report.mjs -->';
const END = '<!-- end of browser figures -->';

function parseArgs(argv) {
  const args = { dist: path.join(root, 'build-web/dist'), benchDist: path.join(root, 'build-web/bench-dist'), runs: 5, write: true };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--dist') args.dist = path.resolve(argv[++i]);
    else if (argv[i] === '--bench-dist') args.benchDist = path.resolve(argv[++i]);
    else if (argv[i] === '--runs') args.runs = Math.max(1, parseInt(argv[++i], 10) || 5);
    else if (argv[i] === '--no-write') args.write = false;
    else { console.error(`web_report: unknown argument ${argv[i]}`); process.exit(2); }
  }
  return args;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const kb = (bytes) => (bytes / 1e3).toFixed(1) + ' kB';

async function openPage(browser, url) {
  const page = await browser.newPage(PHONE);
  await page.goto(url);
  const game = new Game(page);
  await game.waitFirstFrame();
  return { page, game };
}

// Waits until the service worker controls the page and keeps every file.
async function waitOffline(page) {
  await page.waitFor(`navigator.serviceWorker.controller && caches.keys().then(async (names) => {
      if (names.length !== 1) return false;
      return (await (await caches.open(names[0])).keys()).length >= 8; })`, 30000, 'the service worker to keep the page');
}

async function firstVisitBytes(url, server) {
  server.stats.bytesByPath.clear();
  const browser = await launch();
  try {
    const { page } = await openPage(browser, url);
    await waitOffline(page);
    await sleep(500);
  } finally {
    await browser.close();
  }
  const perFile = [...server.stats.bytesByPath.entries()].sort((a, b) => b[1] - a[1]);
  return { total: perFile.reduce((s, [, n]) => s + n, 0), perFile };
}

async function firstFrameTimes(url, runs) {
  const cold = [], warm = [];
  for (let i = 0; i < runs; i++) {
    const browser = await launch();
    try {
      const { page, game } = await openPage(browser, url);
      cold.push(await page.evaluate('quorrinPage.firstFrameAt'));
      await waitOffline(page);
      await page.reload();
      await game.waitFirstFrame();
      warm.push(await page.evaluate('quorrinPage.firstFrameAt'));
    } finally {
      await browser.close();
    }
  }
  return { cold, warm };
}

function nativePlayStep() {
  const bin = path.join(root, 'build/bench_play_step');
  if (!fs.existsSync(bin)) {
    execFileSync('cmake', ['-S', root, '-B', path.join(root, 'build'), '-DCMAKE_BUILD_TYPE=RelWithDebInfo'], { stdio: 'inherit' });
    execFileSync('cmake', ['--build', path.join(root, 'build'), '--target', 'bench_play_step', '-j6'], { stdio: 'inherit' });
  }
  const out = path.join(root, 'build/bench_play_step.json');
  execFileSync(bin, ['--benchmark_repetitions=3', `--benchmark_out=${out}`, '--benchmark_out_format=json'], { stdio: 'ignore' });
  const runs = JSON.parse(fs.readFileSync(out, 'utf8')).benchmarks.filter((b) => b.run_type === 'iteration' && b.median_us !== undefined);
  return median(runs.map((b) => b.median_us));
}

// The resident size of a process in bytes (Linux), or null.
function rssOf(pid) {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? +m[1] * 1024 : null;
  } catch {
    return null;
  }
}

async function pageMemory(browser, page) {
  await page.send('Performance.enable');
  const { metrics } = await page.send('Performance.getMetrics');
  const js = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  const wasm = await page.evaluate(`(() => {
    if (typeof Module === 'undefined') return 0;
    const heap = Module.HEAPU8 || (Module.asm && Module.asm.memory && new Uint8Array(Module.asm.memory.buffer));
    return heap ? heap.length : 0; })()`);
  let renderer = null, gpu = null;
  try {
    const { processInfo } = await browser.send('SystemInfo.getProcessInfo');
    for (const p of processInfo) {
      const rss = rssOf(p.id);
      if (rss === null) continue;
      if (p.type === 'renderer') renderer = Math.max(renderer || 0, rss);
      if (p.type === 'GPU') gpu = rss;
    }
  } catch {}
  return { js, wasm, total: js + wasm, renderer, gpu };
}

async function browserFigures(url, benchUrl) {
  const browser = await launch();
  try {
    const version = (await browser.send('Browser.getVersion')).product;
    // What a blank page's renderer holds on its own, for scale.
    const blankPage = await browser.newPage(PHONE);
    await sleep(500);
    const blank = await pageMemory(browser, blankPage);
    const { page, game } = await openPage(browser, url);
    await game.waitFrames(180);
    const title = await pageMemory(browser, page);
    const play = await openPage(browser, url + '?start=classic');
    await play.game.waitFrames(360);
    const classic = await pageMemory(browser, play.page);
    // The step is timed in the benchmark's own build of the page, the same game with one
    // export more.
    const bench = await openPage(browser, benchUrl + '?start=classic');
    await bench.game.waitFrames(60);
    const steps = [];
    for (let i = 0; i < 5; i++) steps.push(await bench.page.evaluate('Module._quorrin_bench_play_step(20000)'));
    return { version, blank, title, classic, step: median(steps), steps };
  } finally {
    await browser.close();
  }
}

function commitName() {
  try {
    const hash = execFileSync('git', ['-C', root, 'rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
    const dirty = execFileSync('git', ['-C', root, 'status', '--porcelain', '--untracked-files=no'], { encoding: 'utf8' }).trim();
    return dirty ? `${hash} (with uncommitted changes)` : hash;
  } catch {
    return 'unknown';
  }
}

const verdict = (ok) => (ok ? 'meets' : 'misses');

function section(r) {
  const ms = (x) => `${Math.round(x)} ms`;
  const lines = [
    BEGIN,
    '## Browser',
    '',
    `Measured ${r.date} at commit ${r.commit} by \`bench/web_report.mjs\`: the page of \`tools/web/build.sh\``,
    `(build-web/dist) served by \`tools/web/serve.mjs\` on 127.0.0.1, in ${r.version} headless`,
    `(software GL), a 360 × 640 phone screen at device pixel ratio ${PHONE.dpr}, each visit in a fresh profile.`,
    '',
    '| Figure | Goal | Measured | How |',
    '|---|---|---|---|',
    `| First visit, bytes sent (gzip), every file once | ≤ 5 MB | **${mb(r.bytes.total)}** — ${verdict(r.bytes.total <= 5e6)} | the server's count of body bytes until the service worker keeps the page |`,
    `| Navigation to the first title frame, first visit | ≤ 1.5 s | **${ms(median(r.times.cold))}** (median of ${r.times.cold.length}: ${r.times.cold.map(ms).join(', ')}) — ${verdict(median(r.times.cold) <= 1500)} | \`Module.onFirstFrame\` in \`performance.now()\` time |`,
    `| Navigation to the first title frame, later visit (service worker) | ≤ 1.5 s | **${ms(median(r.times.warm))}** (median of ${r.times.warm.length}) — ${verdict(median(r.times.warm) <= 1500)} | the same after a reload |`,
    `| Play screen frame step, page against native | ≤ 3× | **${(r.figures.step / r.native).toFixed(2)}×**: ${r.figures.step.toFixed(2)} µs in the page (median of ${r.figures.steps.length} runs of 20,000 steps), ${r.native.toFixed(2)} µs native — ${verdict(r.figures.step <= 3 * r.native)} | \`quorrin_bench_play_step\` (in build-web/bench-dist, the page built with the benchmark's export) against \`build/bench_play_step\` (median_us, 3 repetitions); the page's clock moves in 5 µs steps (cross-origin isolated; 100 µs without), so the page times each game's steps together, one sample per game |`,
    `| Page memory, title screen | ≤ 100 MB | **${mb(r.figures.title.total)}**: JS heap ${mb(r.figures.title.js)} + game memory ${mb(r.figures.title.wasm)} — ${verdict(r.figures.title.total <= 100e6)} | \`Performance.getMetrics\` JSHeapUsedSize + the WebAssembly memory |`,
    `| Page memory, Classic game | ≤ 100 MB | **${mb(r.figures.classic.total)}**: JS heap ${mb(r.figures.classic.js)} + game memory ${mb(r.figures.classic.wasm)} — ${verdict(r.figures.classic.total <= 100e6)} | the same, 6 s into a game |`,
    '',
    `Beside them: the renderer process's resident size was ${r.figures.classic.renderer ? mb(r.figures.classic.renderer) : 'not readable'}` +
      `${r.figures.classic.gpu ? ` and the GPU process's (the software GL) ${mb(r.figures.classic.gpu)}` : ''} in the Classic game` +
      `${r.figures.blank.renderer ? `; a blank page's renderer holds ${mb(r.figures.blank.renderer)} in the same browser` : ''}.`,
    '',
    'Bytes of the first visit, per file (gzip where the server compresses):',
    '',
    '| File | Bytes sent | File size |',
    '|---|---|---|',
    ...r.bytes.perFile.map(([p, n]) => {
      const file = path.join(r.dist, p === '/' ? 'index.html' : decodeURIComponent(p));
      const size = fs.existsSync(file) ? kb(fs.statSync(file).size) : '';
      return `| ${p} | ${kb(n)} | ${size} |`;
    }),
    '',
    'The service worker fills its cache through the browser\'s HTTP cache (every answer carries an',
    'ETag and is revalidated), so the first visit sends each file once. Run it again with',
    '`node --experimental-websocket bench/web_report.mjs` after `tools/web/build.sh --bench`.',
    END,
  ];
  return lines.join('\n');
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(path.join(args.dist, 'quorrin.wasm'))) {
    console.error(`web_report: ${args.dist} holds no built page; run tools/web/build.sh first`);
    process.exit(1);
  }
  if (!fs.existsSync(path.join(args.benchDist, 'quorrin.wasm'))) {
    execFileSync(path.join(root, 'tools/web/build.sh'), ['--bench'], { stdio: 'inherit' });
    if (!fs.existsSync(path.join(args.benchDist, 'quorrin.wasm'))) {
      console.error(`web_report: ${args.benchDist} holds no built page; run tools/web/build.sh --bench`);
      process.exit(1);
    }
  }
  const server = await startServer({ root: args.dist, port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const benchServer = await startServer({ root: args.benchDist, port: 0 });
  const benchUrl = `http://127.0.0.1:${benchServer.address().port}/`;
  try {
    const r = { dist: args.dist, date: new Date().toISOString().slice(0, 16).replace('T', ' ') + ' UTC', commit: commitName() };
    r.bytes = await firstVisitBytes(url, server);
    console.log(`first visit: ${mb(r.bytes.total)}`);
    r.times = await firstFrameTimes(url, args.runs);
    console.log(`first frame: cold ${r.times.cold.map(Math.round).join(' ')} ms, warm ${r.times.warm.map(Math.round).join(' ')} ms`);
    r.figures = await browserFigures(url, benchUrl);
    r.version = r.figures.version;
    r.native = nativePlayStep();
    console.log(`play step: page ${r.figures.step.toFixed(2)} µs, native ${r.native.toFixed(2)} µs`);
    console.log(`memory: title ${mb(r.figures.title.total)}, classic ${mb(r.figures.classic.total)}, renderer ${r.figures.classic.renderer ? mb(r.figures.classic.renderer) : '?'}`);
    const text = section(r);
    if (!args.write) { console.log(text); return; }
    const doc = path.join(root, 'docs/performance.md');
    let md = fs.readFileSync(doc, 'utf8');
    const a = md.indexOf(BEGIN), b = md.indexOf(END);
    md = a >= 0 && b > a ? md.slice(0, a) + text + md.slice(b + END.length) : md.replace(/\s*$/, '\n\n') + text + '\n';
    fs.writeFileSync(doc, md);
    console.log(`web_report: wrote the Browser section of ${path.relative(root, doc)}`);
  } finally {
    await stopServer(server);
    await stopServer(benchServer);
  }
}

main().catch((err) => { console.error(err.stack || err); process.exit(1); });
