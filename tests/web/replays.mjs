// The browser tests of replay links: a game played in the page, shared from the records popup
// as a link, verifies with the desktop game; a link made by the desktop game plays in the page
// to the recorded score and end; a bad link gets one message and plays nothing.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { AT, Game } from './game.mjs';

const PHONE = { width: 360, height: 640 };
// The records board (600 x 760) is centred: its own point (x, y) is (60 + x, 260 + y).
const RECORDS = {
  titleLeaderboard: { x: 360, y: 640 },
  link: { x: 60 + 70, y: 260 + 710 },
  classicRow: { x: 60 + 576, y: 260 + 590 },
};
const NOTICE = 'This replay link cannot be played';

function executable(ctx) {
  const file = process.env.QUORRIN_EXECUTABLE || path.join(ctx.root, 'build/quorrin');
  if (!fs.existsSync(file)) ctx.fail(`the desktop game ${file} is missing: build it first (or set QUORRIN_EXECUTABLE)`);
  return file;
}

// The desktop game, headless; its standard output, or the failure with what it said.
function desktop(ctx, args) {
  try {
    return execFileSync(executable(ctx), args, {
      env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, stdio: ['ignore', 'pipe', 'pipe'], timeout: 60000,
    }).toString();
  } catch (err) {
    return { status: err.status, out: String(err.stdout || ''), err: String(err.stderr || '') };
  }
}

async function openPage(ctx, query) {
  const browser = await ctx.browser();
  const page = await browser.newPage(PHONE);
  ctx.watch(page);
  await page.goto(ctx.url + query);
  const game = new Game(page);
  await game.waitFirstFrame();
  return { browser, page, game };
}

async function texts(game) {
  return (await game.layout()).texts.map((t) => t.text);
}

const digitsOf = (text) => text.replace(/\s/g, '');

export const tests = [
  {
    name: 'page-game-verifies-natively',
    about: 'a Classic game played in the page, shared as a link from the records, verifies with the desktop game',
    async run(ctx) {
      const { browser, page, game } = await openPage(ctx, '?seed=102&start=classic');
      await page.waitFor('window.quorrinPage.restArrived', 20000, 'the rest of the game');
      // The first game opens its help as play starts (with its click): closed, then pieces
      // steered and dropped until the well fills.
      let mark = 1 + await game.waitLog(/^\S+ music sfx\/GamePlayTheme\.mp3/, 0, 15000);
      mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
      await game.waitFrames(5);
      await game.tap(AT.helpClose);
      await game.waitFrames(10);
      // Seed 102: the square to the right wall, one bar to the left wall, the other between
      // clear the bottom row; then drops until the well fills.
      const plan = [[AT.right, AT.right, AT.right, AT.drop], [AT.rotate, AT.left, AT.left, AT.left, AT.left, AT.drop], [AT.rotate, AT.drop]];
      for (const presses of plan) {
        for (const at of presses) await game.tap(at);
        mark = 1 + await game.waitLog(/^\S+ effect sfx\/BrickStop\.wav/, mark, 5000);
        await game.waitFrames(6);
      }
      const moves = [AT.left, AT.drop, AT.right, AT.drop];
      let over = -1;
      for (let i = 0; i < 120 && over < 0; i++) {
        await game.tap(moves[i % moves.length], { settle: false });
        await game.waitFrames(3);
        over = (await game.audioLog()).findIndex((line, n) => n >= mark && /^\S+ effect sfx\/Gameover\.ogg/.test(line));
      }
      if (over < 0) ctx.fail('dropping pieces should end the game', await ctx.saveShot('no-game-over', (await game.picture()).bytes));
      await game.waitFrames(90);
      const score = await game.storeInt('sd_vantreolite_data_gameplay_classic', -1);
      ctx.expect(score >= 10, `the page's game should score (clearing a row), its best is ${score}`);

      // The records from the title: LINK, then the Classic row's share button.
      await browser.send('Browser.grantPermissions', { origin: new URL(ctx.url).origin, permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
      await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
      await page.goto(ctx.url);
      await game.waitFirstFrame();
      await page.waitFor('window.quorrinPage.restArrived', 20000, 'the rest of the game');
      await game.waitFrames(120);
      await game.tap(RECORDS.titleLeaderboard);
      await game.waitFrames(30);
      let shot = await ctx.saveShot('records', (await game.picture()).bytes);
      await game.tap(RECORDS.link);
      await game.waitFrames(5);
      shot = await ctx.saveShot('records-linking', (await game.picture()).bytes);
      ctx.expect((await texts(game)).some((t) => /SHARE ITS LINK/.test(t)), 'LINK should ask for the game to share', shot);
      await game.tap(RECORDS.classicRow);
      await page.waitFor('typeof Module.quorrinLastLink === "string"', 10000, 'the link of the Classic best');
      await game.waitFrames(10);
      shot = await ctx.saveShot('link-copied', (await game.picture()).bytes);
      const link = await page.evaluate('Module.quorrinLastLink');
      ctx.expect(link.startsWith(ctx.url + '?watch='), `the link should be the page's address with ?watch=: ${link.slice(0, 80)}`);
      ctx.expect((await texts(game)).includes('LINK COPIED'), `the records should say the link was copied; they show ${(await texts(game)).join(' | ')}`, shot);
      const copied = await page.evaluate('navigator.clipboard.readText()');
      ctx.expect(copied === link, `the clipboard should hold the link; it holds ${String(copied).slice(0, 80)}`);

      const verified = desktop(ctx, ['--headless', '--verify', link]);
      ctx.expect(typeof verified === 'string', `the desktop game should verify the page's game: ${JSON.stringify(verified)}`);
      ctx.expect(new RegExp(`^classic score ${score} frames \\d+ ok\\n$`).test(verified),
        `the desktop game should replay the page's game to its score ${score}: ${verified}`);
    },
  },
  {
    name: 'native-link-plays-in-the-page',
    about: 'a game recorded by the desktop game, as a link, plays in the page to its recorded score and end',
    async run(ctx) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-link-'));
      try {
        // A short Classic game of seed 102: the first three pieces clear the bottom row, then
        // drops until the well fills.
        const [L, R, T, D] = ['100 90', '270 90', '440 90', '610 250'];
        const lines = ['wait 5', 'tap 670 1205', 'wait 0.5'];
        for (const at of [R, R, R, D, T, L, L, L, L, D, T, D]) lines.push(`tap ${at}`, 'frames 8');
        for (let i = 0; i < 100; i++) lines.push(`tap ${[L, D, R, D][i % 4]}`, 'frames 6');
        fs.writeFileSync(path.join(dir, 'play.txt'), lines.join('\n') + '\n');
        const file = path.join(dir, 'game.qrp');
        const played = desktop(ctx, ['--headless', '--script', path.join(dir, 'play.txt'), '--start', 'classic', '--seed', '102',
          '--data-dir', path.join(dir, 'data'), '--record', file]);
        ctx.expect(typeof played === 'string', `the desktop game should record its game: ${JSON.stringify(played)}`);
        const verified = desktop(ctx, ['--headless', '--verify', file]);
        const m = /^classic score (\d+) frames (\d+) ok\n$/.exec(verified);
        ctx.expect(m, `the recorded game should verify: ${JSON.stringify(verified)}`);
        const score = Number(m[1]);
        ctx.expect(score > 0, `the recorded game should score: ${verified}`);
        const link = desktop(ctx, ['--link', file]).trim();
        ctx.expect(/^https?:\/\/[^?]+\?watch=[A-Za-z0-9_-]+$/.test(link), `--link should print a link: ${link.slice(0, 80)}`);

        const { game } = await openPage(ctx, link.slice(link.indexOf('?')));
        await game.page.waitFor('window.quorrinPage.restArrived', 20000, 'the rest of the game');
        await game.waitFrames(60);
        let shot = await ctx.saveShot('watching', (await game.picture()).bytes);
        ctx.expect((await texts(game)).includes('REPLAY'), `the link should play on the watch screen; the page shows ${(await texts(game)).join(' | ')}`, shot);
        const over = await game.waitLog(/^\S+ effect sfx\/Gameover\.ogg/, 0, 90000).catch(() => -1);
        await game.waitFrames(150);
        shot = await ctx.saveShot('watched-to-the-end', (await game.picture()).bytes);
        ctx.expect(over >= 0, 'the watched game should end as recorded (game over)', shot);
        const shown = await texts(game);
        ctx.expect(shown.some((t) => digitsOf(t) === String(score)), `the watched game should end at the recorded score ${score}; the page shows ${shown.join(' | ')}`, shot);
        // Watching keeps nothing: the player's own best is untouched. BACK leads to the title.
        ctx.expect(await game.storeInt('sd_vantreolite_data_gameplay_classic', 0) === 0, 'watching a link should keep no best score', shot);
        const layout = await game.layout();
        const back = layout.texts.find((t) => t.text === 'BACK');
        ctx.expect(back, `the watch screen should offer BACK: ${shown.join(' | ')}`, shot);
        await game.tapCss(game.cssOf(layout, { x: (back.box[0] + back.box[2]) / 2, y: (back.box[1] + back.box[3]) / 2 }));
        await game.waitFrames(120);
        const title = await game.layout();
        shot = await ctx.saveShot('left-to-the-title', (await game.picture()).bytes);
        ctx.expect(!title.texts.some((t) => t.text === 'REPLAY') && title.pictures.some((p) => p.picture.endsWith('gfx/Menu_Button.png')),
          'leaving the watched link should lead to the title', shot);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'bad-links-say-why',
    about: 'a cut, damaged, oversized or foreign link gets one message over the title and plays nothing',
    async run(ctx) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-link-'));
      let good;
      try {
        const file = path.join(dir, 'game.qrp');
        const played = desktop(ctx, ['--headless', '--autoplay', 'adventure:1:1', '--seed', '3', '--data-dir', path.join(dir, 'data'), '--record', file]);
        ctx.expect(typeof played === 'string', `the desktop game should record a game: ${JSON.stringify(played)}`);
        good = desktop(ctx, ['--link', file]).trim();
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      const text = good.slice(good.indexOf('=') + 1);
      // 2 MB of zeros packed: a short link that unpacks past the limit.
      const zlib = await import('node:zlib');
      const huge = zlib.deflateRawSync(Buffer.alloc(2 << 20)).toString('base64url');
      const other = zlib.deflateRawSync(Buffer.from('QRPL\x07rest of it')).toString('base64url');
      const cases = [
        { what: 'cut short', watch: text.slice(0, Math.floor(text.length / 2)), says: /damaged or cut short/ },
        { what: 'not base64url', watch: 'abc+def', says: /not base64url/ },
        { what: 'unpacks too large', watch: huge, says: /too large/ },
        { what: 'another version', watch: other, says: /rules version 7/ },
      ];
      for (const c of cases) {
        const { browser, game } = await openPage(ctx, `?watch=${encodeURIComponent(c.watch)}`);
        await game.page.waitFor('window.quorrinPage.restArrived', 20000, 'the rest of the game');
        await game.waitFrames(40);
        const shown = await texts(game);
        const shot = await ctx.saveShot(c.what.replace(/\s/g, '-'), (await game.picture()).bytes);
        ctx.expect(shown.filter((t) => t === NOTICE).length === 1, `a link ${c.what} should get one message "${NOTICE}"; the page shows ${shown.join(' | ')}`, shot);
        ctx.expect(shown.some((t) => c.says.test(t)), `the message for a link ${c.what} should say why (${c.says}); it shows ${shown.join(' | ')}`, shot);
        ctx.expect(!shown.includes('REPLAY'), `a link ${c.what} should play nothing`, shot);
        await browser.close();
      }
    },
  },
];
