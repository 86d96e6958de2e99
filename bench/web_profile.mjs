// Finds what the page does during its longest gaps between frames, with the CPU slowed 4x:
//   node --experimental-websocket bench/web_profile.mjs [--dist DIR] [--top N]
// Runs the page of `PROFILE=1 tools/web/build.sh` (build-web/dist-profile: the code keeps its
// functions' names) under the browser's sampling profiler from the navigation through the
// first touch, PLAY and Classic, then prints for every gap over 100 ms the functions that took
// the most time in it (their own time, in ms).

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep } from '../tests/web/cdp.mjs';
import { AT, Game } from '../tests/web/game.mjs';
import { startServer, stopServer } from '../tools/web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = { dist: path.join(root, 'build-web/dist-profile'), top: 8 };
for (let i = 2; i < process.argv.length; i++) {
  if (process.argv[i] === '--dist') args.dist = path.resolve(process.argv[++i]);
  else if (process.argv[i] === '--top') args.top = parseInt(process.argv[++i], 10) || 8;
  else { console.error(`web_profile: unknown argument ${process.argv[i]}`); process.exit(2); }
}

const server = await startServer({ root: args.dist, port: 0 });
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
try {
  const page = await browser.newPage({ width: 360, height: 640, dpr: 2 });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.quorrinFrameTimes = [];
      (function tick(t) { window.quorrinFrameTimes.push(t); requestAnimationFrame(tick); })(performance.now());` });
  await page.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.send('Profiler.enable');
  await page.send('Profiler.setSamplingInterval', { interval: 500 });
  await page.send('Profiler.start');
  await page.goto(url, 60000);
  const game = new Game(page);
  await game.waitFirstFrame(120000);
  await page.waitFor('quorrinPage.restArrived', 120000, 'every file');
  await sleep(2000);
  for (const [point, ms] of [[{ x: 360, y: 1000 }, 3000], [AT.titlePlay, 4000], [AT.modeClassic, 5000]]) {
    const p = game.css(point);
    await page.touch('touchStart', [{ x: p.x, y: p.y, id: 1 }]);
    await sleep(80);
    await page.touch('touchEnd', []);
    await sleep(ms);
  }
  // The profile's clock and the page's differ: its end is lined up with the page's time read
  // just before it stopped (a few ms off at most).
  const stoppedAt = await page.evaluate('performance.now()');
  const { profile } = await page.send('Profiler.stop');
  const shift = stoppedAt - profile.endTime / 1000;
  const { times, first } = await page.evaluate('({ times: quorrinFrameTimes, first: quorrinPage.firstFrameAt })');
  const names = new Map(profile.nodes.map((n) => [n.id, n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'anonymous'})`]));
  const sampleTimes = [];
  let t = profile.startTime;
  for (const d of profile.timeDeltas) sampleTimes.push((t += d) / 1000 + shift);
  const gaps = [];
  for (let k = 1; k < times.length; k++) if (times[k] - times[k - 1] > 100 && times[k] >= first) gaps.push([times[k - 1], times[k]]);
  for (const [a, b] of gaps) {
    const self = new Map();
    for (let i = 0; i < profile.samples.length; i++) {
      const at = sampleTimes[i];
      if (at < a || at > b) continue;
      const name = names.get(profile.samples[i]);
      self.set(name, (self.get(name) || 0) + profile.timeDeltas[i] / 1000);
    }
    const top = [...self.entries()].sort((x, y) => y[1] - x[1]).slice(0, args.top);
    console.log(`gap of ${Math.round(b - a)} ms at ${Math.round(a - first)} ms after the first title frame:`);
    for (const [name, ms] of top) console.log(`  ${ms.toFixed(1).padStart(7)} ms  ${name}`);
  }
} finally {
  await browser.close();
  await stopServer(server);
}
