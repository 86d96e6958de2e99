// Measures the browser version in this machine's headless Chromium, served from loopback, and
// writes the figures into docs/performance.md (the "Browser" section, replaced on every run):
//   node --experimental-websocket bench/web_report.mjs [--dist DIR] [--bench-dist DIR] [--runs N] [--no-write]
//   node --experimental-websocket bench/web_report.mjs --gaps [--dist DIR] [--runs N]
//   node --experimental-websocket bench/web_report.mjs --bytes [--dist DIR]
// (--gaps measures only the gaps of 6. below, N times, and prints each run and the spread;
// --bytes only the first visit of 1., in all and per file; neither writes anything).
// DIST is the page players download (build-web/dist); BENCH_DIST the same page with the
// play-step benchmark's export (build-web/bench-dist, made by tools/web/build.sh --bench,
// which runs here when it is missing).
// 1. bytes sent for a first visit, in all and per file (goal: at most 2 MB);
// 2. navigation to the first title frame, cold (fresh profile) and from the service worker
//    (goal: at most 1.5 s), median of N runs each;
// 3. the play screen's frame step in the page against the native bench_play_step (goal:
//    median within 3x);
// 4. the page's memory: JavaScript heap plus the game's WebAssembly memory (goal: at most
//    100 MB), beside the renderer process's resident size;
// 5. a first visit over a slow link (the browser's network emulation: 50 kB/s, 400 ms round
//    trips; bounded at 240 s): the first title frame (goal: within 25 s) and every file in;
// 6. with the CPU slowed 4x, the longest gap between two animation frames from the first title
//    frame on, through the first touch, PLAY and the mode select's Classic (goal: 100 ms),
//    median of N runs each.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep } from '../tests/web/cdp.mjs';
import { AT, Game } from '../tests/web/game.mjs';
import { startServer, stopServer } from '../tools/web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PHONE = { width: 360, height: 640, dpr: 2 };
const BEGIN = '<!-- browser figures: written by bench/web_report.mjs -->';
const END = '<!-- end of browser figures -->';

function parseArgs(argv) {
  const args = { dist: path.join(root, 'build-web/dist'), benchDist: path.join(root, 'build-web/bench-dist'), runs: 5, write: true, gaps: false };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--dist') args.dist = path.resolve(argv[++i]);
    else if (argv[i] === '--bench-dist') args.benchDist = path.resolve(argv[++i]);
    else if (argv[i] === '--runs') args.runs = Math.max(1, parseInt(argv[++i], 10) || 5);
    else if (argv[i] === '--no-write') args.write = false;
    else if (argv[i] === '--gaps') args.gaps = true;
    else if (argv[i] === '--bytes') args.bytesOnly = true;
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

// A first visit over a slow link, in a fresh profile: when the title came and when every file
// was in (ms since navigation), or null for what did not happen within the bound.
const SLOW = { throughput: 50e3, latency: 400, boundMs: 240000 };
async function slowLink(url) {
  const browser = await launch();
  try {
    const page = await browser.newPage(PHONE);
    await page.send('Network.enable');
    await page.send('Network.emulateNetworkConditions', { offline: false, latency: SLOW.latency, downloadThroughput: SLOW.throughput, uploadThroughput: SLOW.throughput });
    await page.send('Page.navigate', { url });
    const end = Date.now() + SLOW.boundMs;
    let r = { first: null, all: null };
    while (Date.now() < end) {
      r = await page.evaluate(`window.quorrinPage ? { first: quorrinPage.firstFrameAt, all: quorrinPage.restArrived && quorrinPage.firstFrameAt !== null
          ? Math.max(quorrinPage.firstFrameAt, ...performance.getEntriesByType('resource').map((e) => e.responseEnd)) : null } : { first: null, all: null }`).catch(() => r);
      if (r.all !== null) break;
      await sleep(250);
    }
    return r;
  } finally {
    await browser.close();
  }
}

// Gaps between animation frames with the CPU slowed 4x, in phases: after the first title
// frame, after the first touch (the sound device opens), after PLAY, after Classic.
async function slowCpuGaps(url) {
  const browser = await launch();
  try {
    const page = await browser.newPage(PHONE);
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.quorrinFrameTimes = [];
        (function tick(t) { window.quorrinFrameTimes.push(t); requestAnimationFrame(tick); })(performance.now());` });
    await page.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.goto(url, 60000);
    const game = new Game(page);
    await game.waitFirstFrame(120000);
    const marks = [['after the first title frame', await page.evaluate('quorrinPage.firstFrameAt')]];
    await page.waitFor('quorrinPage.restArrived', 120000, 'every file');
    await sleep(3000);
    const tap = async (name, point, settleMs) => {
      marks.push([name, await page.evaluate('performance.now()')]);
      const p = game.css(point);
      await page.touch('touchStart', [{ x: p.x, y: p.y, id: 1 }]);
      await sleep(80);
      await page.touch('touchEnd', []);
      await sleep(settleMs);
    };
    await tap('on the first touch', { x: 360, y: 1000 }, 3000);
    await tap('on PLAY', AT.titlePlay, 4000);
    await tap('on Classic', AT.modeClassic, 5000);
    const times = await page.evaluate('quorrinFrameTimes');
    const ends = [...marks.slice(1).map(([, t]) => t), times[times.length - 1]];
    return marks.map(([name, from], i) => {
      let worst = 0;
      for (let k = 1; k < times.length; k++)
        if (times[k] > from && times[k - 1] < ends[i]) worst = Math.max(worst, times[k] - Math.max(times[k - 1], from));
      return { name, worst };
    });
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
    `| First visit, bytes sent, every file once | ≤ 2 MB | **${mb(r.bytes.total)}** (${r.bytes.total.toLocaleString('en-US')} bytes) — ${verdict(r.bytes.total <= 2e6)} | the server's count of body bytes until the service worker keeps the page |`,
    `| Navigation to the first title frame, first visit | ≤ 1.5 s | **${ms(median(r.times.cold))}** (median of ${r.times.cold.length}: ${r.times.cold.map(ms).join(', ')}) — ${verdict(median(r.times.cold) <= 1500)} | \`Module.onFirstFrame\` in \`performance.now()\` time |`,
    `| Navigation to the first title frame, later visit (service worker) | ≤ 1.5 s | **${ms(median(r.times.warm))}** (median of ${r.times.warm.length}) — ${verdict(median(r.times.warm) <= 1500)} | the same after a reload |`,
    `| Play screen frame step, page against native | ≤ 3× | **${(r.figures.step / r.native).toFixed(2)}×**: ${r.figures.step.toFixed(2)} µs in the page (median of ${r.figures.steps.length} runs of 20,000 steps), ${r.native.toFixed(2)} µs native — ${verdict(r.figures.step <= 3 * r.native)} | \`quorrin_bench_play_step\` (in build-web/bench-dist, the page built with the benchmark's export) against \`build/bench_play_step\` (median_us, 3 repetitions); the page's clock moves in 5 µs steps (cross-origin isolated; 100 µs without), so the page times each game's steps together, one sample per game |`,
    `| Page memory, title screen | ≤ 100 MB | **${mb(r.figures.title.total)}**: JS heap ${mb(r.figures.title.js)} + game memory ${mb(r.figures.title.wasm)} — ${verdict(r.figures.title.total <= 100e6)} | \`Performance.getMetrics\` JSHeapUsedSize + the WebAssembly memory |`,
    `| Page memory, Classic game | ≤ 100 MB | **${mb(r.figures.classic.total)}**: JS heap ${mb(r.figures.classic.js)} + game memory ${mb(r.figures.classic.wasm)} — ${verdict(r.figures.classic.total <= 100e6)} | the same, 6 s into a game |`,
    `| First title frame over a slow link (${SLOW.throughput / 1e3} kB/s, ${SLOW.latency} ms round trips) | ≤ 25 s | **${r.slow.first === null ? `not within ${SLOW.boundMs / 1000} s` : (r.slow.first / 1000).toFixed(1) + ' s'}** — ${verdict(r.slow.first !== null && r.slow.first <= 25000)}; every file in at ${r.slow.all === null ? `more than ${SLOW.boundMs / 1000} s` : (r.slow.all / 1000).toFixed(1) + ' s'} | the browser's network emulation, a fresh profile |`,
    ...r.gaps.map((g) => `| Longest gap between frames at 4× CPU, ${g.name} | ≤ 100 ms | **${ms(g.worst)}** (median of ${g.runs.length}: ${g.runs.map(ms).join(', ')}) — ${verdict(g.worst <= 100)} | \`Emulation.setCPUThrottlingRate\` 4, animation-frame times in the page, each run in a fresh profile |`),
    '',
    `Beside them: the renderer process's resident size was ${r.figures.classic.renderer ? mb(r.figures.classic.renderer) : 'not readable'}` +
      `${r.figures.classic.gpu ? ` and the GPU process's (the software GL) ${mb(r.figures.classic.gpu)}` : ''} in the Classic game` +
      `${r.figures.blank.renderer ? `; a blank page's renderer holds ${mb(r.figures.blank.renderer)} in the same browser` : ''}.`,
    '',
    'Bytes of the first visit, per file (brotli where the browser takes it, else gzip):',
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

// The gaps (6.), N runs in fresh profiles: for each moment its worst gap in every run, and the
// median of those (one run alone moves by tens of milliseconds on a shared machine).
async function gapRuns(url, n, log = () => {}) {
  const runs = [];
  for (let i = 0; i < n; i++) {
    const gaps = await slowCpuGaps(url);
    runs.push(gaps);
    log(`run ${i + 1}: ${gaps.map((g) => `${g.name} ${Math.round(g.worst)} ms`).join(', ')}`);
  }
  return runs[0].map(({ name }, k) => {
    const xs = runs.map((r) => r[k].worst);
    return { name, runs: xs, worst: median(xs) };
  });
}

// The gaps (6.) alone, N times: every run's figures, then the least, the median and the most of each.
async function gapsOnly(args) {
  const server = await startServer({ root: args.dist, port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    for (const { name, runs: xs } of await gapRuns(url, args.runs, console.log))
      console.log(`${name}: least ${Math.round(Math.min(...xs))} ms, median ${Math.round(median(xs))} ms, most ${Math.round(Math.max(...xs))} ms`);
  } finally {
    await stopServer(server);
  }
}

// The first visit's bytes (1.) alone: the total, then each file's count.
async function bytesOnly(args) {
  const server = await startServer({ root: args.dist, port: 0 });
  try {
    const bytes = await firstVisitBytes(`http://127.0.0.1:${server.address().port}/`, server);
    console.log(`first visit: ${bytes.total} bytes (${mb(bytes.total)})`);
    for (const [p, n] of bytes.perFile) console.log(`${String(n).padStart(9)}  ${p}`);
  } finally {
    await stopServer(server);
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(path.join(args.dist, 'quorrin.wasm'))) {
    console.error(`web_report: ${args.dist} holds no built page; run tools/web/build.sh first`);
    process.exit(1);
  }
  if (args.gaps) return gapsOnly(args);
  if (args.bytesOnly) return bytesOnly(args);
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
    r.slow = await slowLink(url);
    console.log(`slow link: first frame ${r.slow.first} ms, everything ${r.slow.all} ms`);
    r.gaps = await gapRuns(url, args.runs);
    console.log(`4x CPU gaps: ${r.gaps.map((g) => `${g.name} ${g.runs.map(Math.round).join(' ')} ms`).join(', ')}`);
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
