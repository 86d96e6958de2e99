// The leaderboard in the browser: the page served by quorrin-server itself (one origin), driven
// in headless Chromium over the DevTools protocol.
//   node --experimental-websocket tests/web/leaderboard.mjs [--dist DIR] [--server FILE] [--game FILE] [NAME...]
// DIST is the built page (build-web/dist), SERVER the leaderboard server (build/quorrin-server),
// GAME the desktop game (build/quorrin), which plays the entry the watching test watches.
// Each test starts its own server on a database of its own and a fresh browser profile.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { launch, sleep } from './cdp.mjs';
import { AT, Game } from './game.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PHONE = { width: 360, height: 640 };
const SEED = 102;   // its first three pieces clear the bottom row (see suite.mjs)

// The popup's buttons, in design points: its board is centred on (360, 640).
const POPUP = {
  name: { x: 360 + 215, y: 640 - 392 },
  firstWatch: { x: 360 + 262, y: 640 + 150 },
};

// ---- the server ---------------------------------------------------------------------------------

async function startLeaderboard(server, dist, folder, port = 0) {
  const args = ['--port', String(port), '--db', path.join(folder, 'leaderboard.db'), '--site', dist, '--workers', '2', '--quiet',
    '--rate-address', '1000', '--rate-submit-address', '1000', '--rate-submit-key', '1000'];
  const child = spawn(server, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  const found = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('quorrin-server did not start in 10 s:\n' + stderr)), 10000);
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(stderr);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`quorrin-server exited (${code}):\n${stderr}`)); });
  });
  child.stderr.resume();
  return { child, port: found, url: `http://127.0.0.1:${found}/` };
}

function stopLeaderboard(s) {
  return new Promise((resolve) => {
    if (!s || s.child.exitCode !== null) return resolve();
    s.child.once('exit', resolve);
    s.child.kill('SIGTERM');
  });
}

async function board(s, name = 'classic') {
  const r = await fetch(`${s.url}api/v1/boards/${name}?top=100`);
  return (await r.json()).entries;
}

async function waitForEntry(s, player, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const entry = (await board(s)).find((e) => e.name === player);
    if (entry) return entry;
    await sleep(200);
  }
  return null;
}

// ---- the page -----------------------------------------------------------------------------------

async function texts(game) {
  return (await game.layout()).texts.map((t) => t.text);
}

async function waitText(game, wanted, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let last = [];
  while (Date.now() < end) {
    last = await texts(game);
    if (last.some((t) => (wanted instanceof RegExp ? wanted.test(t) : t === wanted))) return;
    await sleep(100);
  }
  throw new Error(`expected the text ${wanted} on screen; it shows ${JSON.stringify(last)}`);
}

// The first game opens its help as play starts; its close button resumes the game.
async function closeFirstHelp(game, mark) {
  mark = 1 + await game.waitLog(/^\S+ music sfx\/GamePlayTheme\.mp3/, mark, 15000);
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
  await game.waitFrames(5);
  await game.tap(AT.helpClose);
  await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000);
  await game.waitFrames(10);
}

// A Classic game from the title: the bottom row cleared (a score to rank), then every piece
// dropped at once until the well overflows and the results come in.
async function playClassic(game) {
  await game.waitFrames(100);
  let mark = (await game.audioLog()).length;
  await game.tap(AT.titlePlay);
  await game.waitFrames(42 + 90);
  await game.tap(AT.modeClassic);
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
  await closeFirstHelp(game, mark);
  const plan = [[AT.right, AT.right, AT.right, AT.drop], [AT.rotate, AT.left, AT.left, AT.left, AT.left, AT.drop], [AT.rotate, AT.drop]];
  mark = (await game.audioLog()).length;
  for (const presses of plan) {
    for (const at of presses) await game.tap(at);
    mark = 1 + await game.waitLog(/^\S+ effect sfx\/BrickStop\.wav/, mark, 5000);
    await game.waitFrames(6);
  }
  await game.waitLog(/^\S+ effect sfx\/BrickScore\.wav/, 0, 5000);
  for (let i = 0; i < 80; i++) {
    await game.tap(AT.drop);
    const lines = await game.audioLog();
    if (lines.slice(mark).some((l) => /effect sfx\/Move\.ogg/.test(l))) return;
    await game.waitFrames(4);
  }
  throw new Error('the game did not end after 80 drops');
}

async function typeName(page, game, name) {
  await waitText(game, 'YOUR NAME ON THE BOARDS');
  await page.send('Input.insertText', { text: name });
  await waitText(game, `${name}_`, 5000);
  await page.key('Enter', 'Enter', 13);
  await game.waitFrames(5);
}

async function openLeaderboard(game) {
  await game.tap({ x: 360, y: 640 });
  await game.waitFrames(20);
}

// ---- the tests ----------------------------------------------------------------------------------

const tests = [
  {
    name: 'leaderboard-game-ranked',
    about: 'a game played in the page appears on the board with its rank, and the popup shows it',
    async run(ctx) {
      const { page, game } = await ctx.open(`?seed=${SEED}`);
      await playClassic(game);
      await game.waitFrames(120);
      await page.key('Escape', 'Escape', 27);        // the results' back: the title
      await game.waitFrames(90);
      await openLeaderboard(game);
      // Its first game waits for a name: the popup asks for one.
      await typeName(page, game, 'Web Player');
      const entry = await waitForEntry(ctx.server, 'Web Player', 15000);
      let shot = await ctx.saveShot('ranked', (await game.picture()).bytes);
      ctx.expect(entry, 'the game played in the page should be on the Classic board', shot);
      ctx.expect(entry.rank === 1 && entry.score >= 10, `it should rank first with its score; the board says ${JSON.stringify(entry)}`, shot);
      await waitText(game, 'Web Player').catch((err) => ctx.fail(`the popup should show the new entry: ${err.message}`, shot));
      await waitText(game, '1');
      shot = await ctx.saveShot('ranked-popup', (await game.picture()).bytes);
    },
  },
  {
    name: 'leaderboard-offline-queue',
    about: 'a game finished offline waits in the page and is sent once the network is back',
    async run(ctx) {
      const { page, game } = await ctx.open(`?seed=${SEED}`);
      await game.waitFrames(100);
      await openLeaderboard(game);
      await waitText(game, 'LEADERBOARD');
      await game.tap(POPUP.name);
      await typeName(page, game, 'Offline One');
      await page.key('Escape', 'Escape', 27);        // the popup closes
      await game.waitFrames(30);
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await playClassic(game);
      await game.waitFrames(120);
      let shot = await ctx.saveShot('offline-over', (await game.picture()).bytes);
      ctx.expect(!(await board(ctx.server)).some((e) => e.name === 'Offline One'), 'nothing should reach the server while the page is offline', shot);
      await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      // No one asks: the page tries again by itself.
      const entry = await waitForEntry(ctx.server, 'Offline One', 40000);
      shot = await ctx.saveShot('back-online', (await game.picture()).bytes);
      ctx.expect(entry && entry.score >= 10, 'once back online the waiting game should be sent and ranked', shot);
    },
  },
  {
    name: 'leaderboard-watch-entry',
    about: 'watching an entry of the board plays its game; back returns to the popup',
    async run(ctx) {
      // Someone's game, played by the desktop game and sent to the server.
      const file = path.join(ctx.folder, 'entry.qrpl');
      execFileSync(ctx.gameProgram, ['--headless', '--autoplay', 'classic', '--seed', '3', '--record', file], { stdio: 'ignore' });
      const sent = await fetch(`${ctx.server.url}api/v1/submissions`, {
        method: 'POST', body: fs.readFileSync(file),
        headers: { 'X-Player-Key': 'a-player-key-for-the-watching-test-0123456789', 'X-Player-Name': 'Ann', 'Content-Type': 'application/octet-stream' },
      });
      ctx.expect(sent.status === 201, `the entry should be taken (${sent.status} ${await sent.text()})`);

      const { page, game } = await ctx.open(`?seed=${SEED}`);
      await game.waitFrames(100);
      await openLeaderboard(game);
      await waitText(game, 'Ann');
      let mark = (await game.audioLog()).length;
      await game.tap(POPUP.firstWatch);
      await waitText(game, 'REPLAY');
      // The game plays by itself: pieces land.
      await game.waitLog(/^\S+ effect sfx\/BrickStop\.wav/, mark, 20000);
      let shot = await ctx.saveShot('watching', (await game.picture()).bytes);
      await page.key('Escape', 'Escape', 27);
      await game.waitFrames(60);
      await waitText(game, 'LEADERBOARD').catch((err) => ctx.fail(`back should return to the popup: ${err.message}`, shot));
      await waitText(game, 'Ann');
    },
  },
];

// ---- the runner -----------------------------------------------------------------------------------

function parseArgs(argv) {
  const args = { dist: path.join(root, 'build-web/dist'), server: path.join(root, 'build/quorrin-server'), game: path.join(root, 'build/quorrin'),
    out: path.join(root, 'build-web/web-tests'), names: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (['--dist', '--server', '--game', '--out'].includes(a)) {
      if (argv[i + 1] === undefined) { console.error(`${a} needs a value`); process.exit(2); }
      args[a.slice(2)] = path.resolve(argv[++i]);
    } else if (a.startsWith('-')) { console.error(`unknown option ${a}`); process.exit(2); }
    else args.names.push(a);
  }
  return args;
}

class Failure extends Error {
  constructor(message, shot) { super(message + (shot ? `\n    screenshot: ${shot}` : '')); }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  for (const f of [path.join(args.dist, 'index.html'), args.server, args.game])
    if (!fs.existsSync(f)) { console.error(`leaderboard web tests: ${f} is missing`); return 1; }
  fs.mkdirSync(args.out, { recursive: true });
  const chosen = args.names.length ? tests.filter((t) => args.names.some((n) => t.name.includes(n))) : tests;
  let failed = 0;
  for (const test of chosen) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-leaderboard-web-'));
    const browsers = [], pages = [];
    let server = null;
    const ctx = {
      folder, gameProgram: args.game,
      get server() { return server; },
      async open(query) {
        const browser = await launch({ flags: ['--autoplay-policy=no-user-gesture-required'] });
        browsers.push(browser);
        const page = await browser.newPage(PHONE);
        pages.push(page);
        await page.goto(server.url + query);
        const game = new Game(page);
        await game.waitFirstFrame();
        return { browser, page, game };
      },
      async saveShot(name, bytes) {
        const file = path.join(args.out, `${test.name}--${name}.png`);
        fs.writeFileSync(file, bytes);
        return file;
      },
      expect(ok, message, shot) { if (!ok) throw new Failure(message, shot); },
      fail(message, shot) { throw new Failure(message, shot); },
    };
    const t0 = Date.now();
    try {
      server = await startLeaderboard(args.server, args.dist, folder);
      await Promise.race([
        test.run(ctx),
        new Promise((_, reject) => setTimeout(() => reject(new Error('the test took longer than 150 s')), 150000)),
      ]);
      console.log(`PASS ${test.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (err) {
      failed++;
      let message = err instanceof Failure ? err.message : err.stack || String(err);
      const page = pages[pages.length - 1];
      if (page && !/screenshot: /.test(message)) {
        try { message += `\n    screenshot: ${await ctx.saveShot('failure', await page.screenshot())}`; } catch {}
      }
      if (page && page.console.length) message += `\n    page console (last lines):\n      ${page.console.slice(-10).join('\n      ')}`;
      console.log(`FAIL ${test.name} (${((Date.now() - t0) / 1000).toFixed(1)} s): ${message}`);
    } finally {
      for (const b of browsers) await b.close();
      await stopLeaderboard(server);
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
  console.log(failed ? `leaderboard web tests: ${failed} of ${chosen.length} failed` : `leaderboard web tests: all ${chosen.length} passed`);
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (err) => { console.error(err.stack || err); process.exit(1); });
