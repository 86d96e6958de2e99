// Takes docs/shots/phone.png: the browser version in a phone-sized headless Chromium (360 x 640
// CSS pixels at device pixel ratio 2, scaled down by half): the loading screen on a slow
// connection, the title, and a Classic game.
//   node --experimental-websocket tools/web/phone-shot.mjs [--dist DIR] [--out FILE]

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep } from '../../tests/web/cdp.mjs';
import { AT, Game } from '../../tests/web/game.mjs';
import { decodePng, encodePng, scalePicture } from './png.mjs';
import { startServer, stopServer } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PHONE = { width: 360, height: 640, dpr: 2 };
const GAP = 24;

function parseArgs(argv) {
  const args = { dist: path.join(root, 'build-web/dist'), out: path.join(root, 'docs/shots/phone.png') };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--dist') args.dist = path.resolve(argv[++i]);
    else if (argv[i] === '--out') args.out = path.resolve(argv[++i]);
    else { console.error(`phone-shot: unknown argument ${argv[i]}`); process.exit(2); }
  }
  return args;
}

// The loading screen, caught while a slow connection brings the data.
async function loadingScreen(browser, url) {
  const page = await browser.newPage(PHONE);
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 2e6 / 8 * 4, uploadThroughput: 1e6 });
  await page.send('Page.navigate', { url });
  await page.waitFor('window.quorrinPage && quorrinPage.progress > 0.3', 60000, 'the bar to fill a third');
  const bytes = await page.screenshot();
  await page.close();
  return bytes;
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const server = await startServer({ root: args.dist, port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch();
  try {
    const shots = [await loadingScreen(browser, url)];

    let page = await browser.newPage(PHONE);
    await page.goto(url);
    let game = new Game(page);
    await game.waitFirstFrame();
    await game.waitFrames(150);
    shots.push(await page.screenshot());

    // A Classic game a few pieces in (the help already seen).
    page = await browser.newPage(PHONE);
    await page.goto(url + '?seed=102&start=classic');
    game = new Game(page);
    await game.waitFirstFrame();
    await game.waitLog(/^\S+ music sfx\/GamePlayTheme\.mp3/, 0, 15000);
    await game.waitFrames(5);
    if (await game.storeInt('sd_vantreolite_data_help_firstshow', 1) === 0) {
      await game.tap(AT.helpClose);
      await game.waitFrames(10);
    }
    for (const presses of [[AT.right, AT.right, AT.right, AT.drop], [AT.rotate, AT.left, AT.left, AT.left, AT.left, AT.drop], [AT.left, AT.drop]]) {
      for (const at of presses) await game.tap(at);
      await game.waitFrames(20);
    }
    await game.waitFrames(40);
    shots.push(await page.screenshot());

    const panels = shots.map((b) => {
      const p = decodePng(b);
      return scalePicture(p, p.width / 2, p.height / 2);
    });
    const width = panels.reduce((w, p) => w + p.width, 0) + GAP * (panels.length - 1);
    const height = Math.max(...panels.map((p) => p.height));
    const sheet = { width, height, data: Buffer.alloc(width * height * 4) };
    let x = 0;
    for (const p of panels) {
      for (let y = 0; y < p.height; y++) p.data.copy(sheet.data, (y * width + x) * 4, y * p.width * 4, (y + 1) * p.width * 4);
      x += p.width + GAP;
    }
    fs.mkdirSync(path.dirname(args.out), { recursive: true });
    fs.writeFileSync(args.out, encodePng(sheet));
    console.log(`phone-shot: wrote ${path.relative(process.cwd(), args.out)} (${width} x ${height})`);
  } finally {
    await browser.close();
    await stopServer(server);
  }
}

main().catch((err) => { console.error(err.stack || err); process.exit(1); });
