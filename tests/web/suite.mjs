// The browser tests: the built page served on 127.0.0.1, driven in headless Chromium.
// Each test gets a fresh browser profile (fresh storage, no service worker) from ctx.browser().

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import http from 'node:http';
import { sleep } from './cdp.mjs';
import { AT, CELL, Game, colourDistance, rgb } from './game.mjs';
import { decodePng, encodePng, meanColour } from '../../tools/web/png.mjs';
import { startServer, stopServer } from '../../tools/web/serve.mjs';

const PHONE = { width: 360, height: 640 };
const SEED = 102;   // its first pieces: square, long bar, long bar (one row cleared below)

// One raw request (the path sent as written, no decompression): status, headers, body length.
function request(url, { method = 'GET', headers = {} } = {}) {
  const u = new URL(url);
  const rawPath = url.slice(u.origin.length) || '/';
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, path: rawPath, method, headers }, (res) => {
      let length = 0;
      res.on('data', (chunk) => { length += chunk.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, length }));
    });
    req.on('error', reject);
    req.end();
  });
}

// Opens the page in a phone-sized tab and waits for the title's first frame.
async function openGame(ctx, { dpr = 1, query = '', flags = [] } = {}) {
  const browser = await ctx.browser(flags);
  const page = await browser.newPage({ ...PHONE, dpr });
  ctx.watch(page);
  await page.goto(ctx.url + query);
  const game = new Game(page);
  await game.waitFirstFrame();
  return { browser, page, game };
}

// The title's big buttons and where to sample them: a plain part of each picture, left of
// its word. The colour expected on screen is the picture's own.
const TITLE_BUTTONS = [
  { name: 'play', sheetY: 0, at: AT.titlePlay },
  { name: 'Adventure', sheetY: 900, at: AT.titleAdventure },
  { name: 'options', sheetY: 300, at: AT.titleOptions },
];
const SAMPLE = { x: 40, y: 35, w: 40, h: 30 };   // inside the 393 x 100 button picture

function expectedButtonColour(assets, sheetY) {
  const sheet = decodePng(fs.readFileSync(path.join(assets, 'gfx/Menu_Button.png')));
  return meanColour(sheet, SAMPLE.x, sheetY + SAMPLE.y, SAMPLE.w, SAMPLE.h);
}
// The design point at the sample's centre for a button centred at `at`.
function samplePoint(at) {
  return { x: at.x - 393 / 2 + SAMPLE.x + SAMPLE.w / 2, y: at.y + 50 - (SAMPLE.y + SAMPLE.h / 2) };
}

// Mean colour of each quarter of a picture.
function quarters(picture) {
  const w = picture.width / 2, h = picture.height / 2;
  return [[0, 0], [w, 0], [0, h], [w, h]].map(([x, y]) => meanColour(picture, x, y, w, h));
}

// The whole-cell move (dx, dy) that best carries picture a onto b over the pixels that changed
// inside a design rectangle; pitch is one cell in device pixels.
function bestCellShift(a, b, rect, pitch) {
  const changed = [];
  for (let y = rect.y0; y < rect.y1; y++)
    for (let x = rect.x0; x < rect.x1; x++) {
      const i = (y * a.width + x) * 4;
      const d = Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]);
      if (d > 60) changed.push([x, y]);
    }
  if (changed.length === 0) return { dx: 0, dy: 0, changed: 0 };
  let best = null;
  for (const dy of [0, 1])         // gravity may have let it fall a row meanwhile (down the picture)
    for (const dx of [-2, -1, 0, 1, 2]) {
      let err = 0;
      for (const [x, y] of changed) {
        const sx = Math.round(x - dx * pitch), sy = Math.round(y - dy * pitch);
        if (sx < 0 || sy < 0 || sx >= a.width || sy >= a.height) { err += 765; continue; }
        const i = (y * b.width + x) * 4, j = (sy * a.width + sx) * 4;
        err += Math.abs(b.data[i] - a.data[j]) + Math.abs(b.data[i + 1] - a.data[j + 1]) + Math.abs(b.data[i + 2] - a.data[j + 2]);
      }
      err /= changed.length;
      if (!best || err < best.err) best = { dx, dy, err };
    }
  return { ...best, changed: changed.length };
}

// Title, mode select, Classic: waits through the countdown and closes the first game's help.
async function startClassicFromTitle(ctx, game) {
  let mark = (await game.audioLog()).length;
  await game.waitFrames(100);                        // the title's buttons have come in
  await game.tap(AT.titlePlay);
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
  await game.waitFrames(42 + 90);                    // the fade, then the mode buttons come in
  await ctx.saveShot('mode-select', (await game.picture()).bytes);
  await game.tap(AT.modeClassic);
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
  await closeFirstHelp(game, mark);
}

// The first game opens its help as play starts (with its click); its close button resumes the
// game (another click).
async function closeFirstHelp(game, mark) {
  mark = 1 + await game.waitLog(/^\S+ music sfx\/GamePlayTheme\.mp3/, mark, 15000);
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
  await game.waitFrames(5);
  await game.tap(AT.helpClose);
  await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000);
  await game.waitFrames(10);
}

// Phones of today: a 20:9 screen at a fractional pixel ratio (its backing store is the
// 1082 x 2402 of the native shape tests), and a 19.5:9 one with a notch and a gesture bar. The
// insets are emulated through the DevTools protocol, and the page reads them through
// env(safe-area-inset-*) as it does on the phone.
const PHONES = [
  { name: '412x915-dpr2.625', width: 412, height: 915, dpr: 2.625, insets: { left: 0, top: 0, right: 0, bottom: 0 } },
  { name: '390x844-dpr3-notch', width: 390, height: 844, dpr: 3, insets: { left: 0, top: 47, right: 0, bottom: 34 } },
];

const centre = (box) => ({ x: (box[0] + box[2]) / 2, y: (box[1] + box[3]) / 2 });
const boxText = (b) => `(${b.map((v) => Math.round(v)).join(', ')})`;

// Every text and every button of the running scene that is on screen at all (a board parked
// past the edge between its slides is not) inside the safe rectangle (design points), and,
// mapped to the page by the view's own scale and origin, inside the viewport less the insets
// the phone has: nothing cut, nothing under a notch or a gesture bar. `needed` names pictures
// of buttons that must be among them.
function expectWhole(ctx, game, layout, phone, what, shot, needed = []) {
  const { width, height } = phone, inset = phone.insets, slack = 0.5;
  const [sx0, sy0, sx1, sy1] = layout.safe, [vx0, vy0, vx1, vy1] = layout.visible;
  const shown = (box) => box[2] > vx0 && box[0] < vx1 && box[3] > vy0 && box[1] < vy1;
  const items = [...layout.texts.map((t) => ({ name: `"${t.text}"`, box: t.box })),
    ...layout.buttons.map((b) => ({ name: `button ${b.picture}`, box: b.box }))].filter((item) => shown(item.box));
  for (const picture of needed)
    ctx.expect(items.some((item) => item.name.endsWith(picture)), `${what}: no button of ${picture} on screen; the page's layout lists ${items.map((i) => i.name).join(', ')}`, shot);
  for (const item of items) {
    const [x0, y0, x1, y1] = item.box;
    ctx.expect(x0 >= sx0 - slack && x1 <= sx1 + slack && y0 >= sy0 - slack && y1 <= sy1 + slack,
      `${what}: ${item.name} at ${boxText(item.box)} is not inside the safe rectangle ${boxText(layout.safe)}`, shot);
    const a = game.cssOf(layout, { x: x0, y: y1 }), b = game.cssOf(layout, { x: x1, y: y0 });
    ctx.expect(a.x >= inset.left - slack && b.x <= width - inset.right + slack && a.y >= inset.top - slack && b.y <= height - inset.bottom + slack,
      `${what}: ${item.name} lies at CSS (${a.x.toFixed(1)}, ${a.y.toFixed(1)}) - (${b.x.toFixed(1)}, ${b.y.toFixed(1)}), not inside the ${width} x ${height} viewport clear of its insets ${JSON.stringify(inset)}`, shot);
  }
}

// The screen drawn to every edge: a strip along each edge of the screenshot is not the black
// the canvas shows where nothing is drawn (a bar).
function expectNoBars(ctx, picture, what, shot) {
  const t = 3, { width: w, height: h } = picture;
  const strips = { top: [0, 0, w, t], bottom: [0, h - t, w, t], left: [0, 0, t, h], right: [w - t, 0, t, h] };
  for (const [edge, [x, y, sw, sh]] of Object.entries(strips)) {
    const c = meanColour(picture, x, y, sw, sh);
    ctx.expect(c && Math.max(c[0], c[1], c[2]) > 12, `${what}: the ${edge} edge of the screen is black ${rgb(c)}: a bar where the screen is not drawn`, shot);
  }
}

function findButton(layout, picture) {
  return layout.buttons.find((b) => b.picture.endsWith(picture));
}
// One of the play screen's six controls: a cell of the buttons sheet, by its x in the sheet.
function findControl(layout, sheetX) {
  return layout.pictures.find((p) => p.picture.endsWith('gfx/Buttons.png') && p.rect[0] === sheetX);
}

// The title, a Classic game and its results on one phone: each reads whole, and taps at the
// places the view puts the buttons land on them.
async function phoneReadsWhole(ctx, phone) {
  const browser = await ctx.browser();
  const page = await browser.newPage(phone);
  ctx.watch(page);
  await page.send('Emulation.setSafeAreaInsetsOverride', { insets: phone.insets });
  await page.goto(ctx.url + `?seed=${SEED}`);
  const game = new Game(page);
  await game.waitFirstFrame();
  await game.waitFrames(150);

  // The canvas fills the viewport at the device's density; the page has read the insets and
  // the view has them in backing pixels.
  let { bytes, picture } = await game.picture();
  let shot = await ctx.saveShot('title', bytes);
  const canvas = await page.evaluate(`(() => { const c = document.getElementById('game'); const r = c.getBoundingClientRect();
    return { w: c.width, h: c.height, left: r.left, top: r.top, right: r.right, bottom: r.bottom, insets: Module.safeAreaInsets }; })()`);
  const w = Math.round(phone.width * phone.dpr), h = Math.round(phone.height * phone.dpr);
  ctx.expect(canvas.w === w && canvas.h === h, `the canvas should hold ${w} x ${h} pixels, holds ${canvas.w} x ${canvas.h}`, shot);
  ctx.expect(canvas.left <= 0 && canvas.top <= 0 && canvas.right >= phone.width && canvas.bottom >= phone.height,
    `the canvas should cover the ${phone.width} x ${phone.height} viewport, covers ${JSON.stringify(canvas)}`, shot);
  ctx.expect(JSON.stringify(canvas.insets) === JSON.stringify(phone.insets),
    `the page should read the safe-area insets ${JSON.stringify(phone.insets)}, read ${JSON.stringify(canvas.insets)}`, shot);
  let layout = await game.layout();
  const expectedInsets = ['left', 'top', 'right', 'bottom'].map((side) => phone.insets[side] * w / phone.width);
  ctx.expect(layout.frame[0] === w && layout.frame[1] === h && layout.insets.every((v, i) => Math.abs(v - expectedInsets[i]) < 0.01),
    `the view should have the ${w} x ${h} frame with insets ${expectedInsets.join(', ')}; it has ${layout.frame.join(' x ')} with ${layout.insets.join(', ')}`, shot);

  // The title: whole, drawn to every edge, and its buttons drawn where the view says.
  expectWhole(ctx, game, layout, phone, 'the title', shot, ['gfx/Menu_Button.png', 'gfx/MenuButton2.png', 'gfx/MoreGame.png']);
  expectNoBars(ctx, picture, 'the title', shot);
  const expected = TITLE_BUTTONS.map((b) => expectedButtonColour(ctx.assets, b.sheetY));
  TITLE_BUTTONS.forEach((b, i) => {
    const at = samplePoint(b.at), c = game.cssOf(layout, at), k = c.scale * phone.dpr;
    const seen = meanColour(picture, c.x * phone.dpr - (SAMPLE.w * k) / 2, c.y * phone.dpr - (SAMPLE.h * k) / 2, SAMPLE.w * k, SAMPLE.h * k);
    ctx.expect(colourDistance(seen, expected[i]) <= 40, `the title's ${b.name} button should show ${rgb(expected[i])} at its place, shows ${rgb(seen)}`, shot);
  });

  // Play, then Classic on the mode select screen: each tap lands (its click, then the game).
  let mark = (await game.audioLog()).length;
  const play = layout.buttons.find((b) => b.box[0] <= AT.titlePlay.x && AT.titlePlay.x <= b.box[2] && b.box[1] <= AT.titlePlay.y && AT.titlePlay.y <= b.box[3]);
  ctx.expect(play, `the title should have a button at the play button's place ${JSON.stringify(AT.titlePlay)}`, shot);
  await game.tapCss(game.cssOf(layout, centre(play.box)));
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000).catch((err) => ctx.fail(`a tap on play should land: ${err.message}`, shot));
  await game.waitFrames(42 + 90);
  layout = await game.layout();
  shot = await ctx.saveShot('mode-select', (await game.picture()).bytes);
  await game.tapCss(game.cssOf(layout, AT.modeClassic));
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000).catch((err) => ctx.fail(`a tap on Classic should land: ${err.message}`, shot));

  // The first game's help opens with play; its close button is where the view says.
  mark = 1 + await game.waitLog(/^\S+ music sfx\/GamePlayTheme\.mp3/, mark, 15000);
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
  await game.waitFrames(30);
  layout = await game.layout();
  shot = await ctx.saveShot('first-help', (await game.picture()).bytes);
  expectWhole(ctx, game, layout, phone, 'the first game\'s help', shot, ['gfx/OptionCloseButton.png']);
  const helpClose = findButton(layout, 'gfx/OptionCloseButton.png');
  ctx.expect(helpClose, 'the help should offer its close button', shot);
  await game.tapCss(game.cssOf(layout, centre(helpClose.box)));
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000).catch((err) => ctx.fail(`a tap on the help's close button should land: ${err.message}`, shot));
  await game.waitFrames(20);

  // The Classic game: whole, its six controls inside the safe rectangle, and a finger on the
  // left control tints it where it is drawn and moves the piece.
  layout = await game.layout();
  ({ bytes, picture } = await game.picture());
  shot = await ctx.saveShot('classic', bytes);
  expectWhole(ctx, game, layout, phone, 'the Classic game', shot, ['gfx/MenuButton.png', 'gfx/HelpButton.png']);
  expectNoBars(ctx, picture, 'the Classic game', shot);
  const controls = [0, 140, 280, 420, 560].map((x) => findControl(layout, x));
  ctx.expect(controls.every(Boolean), `the play screen should show its controls: ${JSON.stringify(controls.map((c) => c && c.box))}`, shot);
  for (const c of controls) {
    const [x0, y0, x1, y1] = c.box, [sx0, sy0, sx1, sy1] = layout.safe;
    ctx.expect(x0 >= sx0 - 0.5 && x1 <= sx1 + 0.5 && y0 >= sy0 - 0.5 && y1 <= sy1 + 0.5,
      `the control at ${boxText(c.box)} should lie inside the safe rectangle ${boxText(layout.safe)}`, shot);
  }
  const left = game.cssOf(layout, centre(controls[0].box));
  const cell = controls[0].box[2] - controls[0].box[0];
  const redness = (pic) => {
    const k = left.scale * phone.dpr, side = cell * 0.5 * k;
    const c = meanColour(pic, left.x * phone.dpr - side / 2, left.y * phone.dpr - side / 2, side, side);
    return c ? c[0] - (c[1] + c[2]) / 2 : 0;
  };
  const before = redness(picture);
  await page.touch('touchStart', [{ x: left.x, y: left.y, id: 1 }]);
  await game.waitFrames(3);
  const held = await game.picture();
  const heldShot = await ctx.saveShot('classic-left-held', held.bytes);
  await page.touch('touchEnd', []);
  await game.waitLog(/^\S+ effect sfx\/BrickMove\.ogg/, mark, 5000).catch((err) => ctx.fail(`a finger on the left control should move the piece: ${err.message}`, heldShot));
  ctx.expect(redness(held.picture) > before + 40, `the left control should turn red under the finger where it is drawn (red over the rest ${before.toFixed(0)} before, ${redness(held.picture).toFixed(0)} held)`, heldShot);

  // Drops until the well overflows; the results slide in and read whole; replay lands.
  const drop = game.cssOf(layout, centre(controls[4].box));
  let over = -1;
  for (let i = 0; i < 80 && over < 0; i++) {
    await game.tapCss(drop);
    await game.waitFrames(4);
    over = (await game.audioLog()).findIndex((line, n) => n >= mark && /^\S+ effect sfx\/Gameover\.ogg/.test(line));
  }
  if (over < 0) ctx.fail('dropping piece after piece should end the game', await ctx.saveShot('no-game-over', (await game.picture()).bytes));
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/Move\.ogg/, over, 10000);
  await game.waitFrames(120);
  layout = await game.layout();
  ({ bytes, picture } = await game.picture());
  shot = await ctx.saveShot('results', bytes);
  expectWhole(ctx, game, layout, phone, 'the results', shot, ['gfx/OptionCloseButton.png', 'gfx/GameOverButtons.png']);
  expectNoBars(ctx, picture, 'the results', shot);
  const replay = layout.buttons.find((b) => b.picture.endsWith('gfx/GameOverButtons.png') && b.box[0] <= 360 && 360 <= b.box[2]);
  ctx.expect(replay, `the results should offer the replay button: ${JSON.stringify(layout.buttons)}`, shot);
  await game.tapCss(game.cssOf(layout, centre(replay.box)));
  mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000).catch((err) => ctx.fail(`a tap on replay should land: ${err.message}`, shot));
  await game.waitLog(/^\S+ effect sfx\/Ready\.ogg/, mark, 10000).catch((err) => ctx.fail(`replay should start a new game: ${err.message}`, shot));
}

export const tests = [
  {
    name: 'title-at-each-pixel-ratio',
    about: 'the title is drawn sharp and whole at devicePixelRatio 1, 2 and 3',
    async run(ctx) {
      const expected = TITLE_BUTTONS.map((b) => expectedButtonColour(ctx.assets, b.sheetY));
      let reference = null;
      for (const dpr of [1, 2, 3]) {
        const { browser, page, game } = await openGame(ctx, { dpr });
        await game.waitFrames(150);
        const canvas = await page.evaluate(`(() => { const c = document.getElementById('game'); const r = c.getBoundingClientRect();
          return { w: c.width, h: c.height, left: r.left, top: r.top, right: r.right, bottom: r.bottom }; })()`);
        const { bytes, picture } = await game.picture();
        const shot = await ctx.saveShot(`title-dpr${dpr}`, bytes);
        ctx.expect(canvas.w === PHONE.width * dpr && canvas.h === PHONE.height * dpr,
          `at ratio ${dpr} the canvas should hold ${PHONE.width * dpr} x ${PHONE.height * dpr} pixels, holds ${canvas.w} x ${canvas.h}`, shot);
        ctx.expect(canvas.left <= 0 && canvas.top <= 0 && canvas.right >= PHONE.width && canvas.bottom >= PHONE.height,
          `at ratio ${dpr} the canvas should cover the 360 x 640 viewport, covers ${JSON.stringify(canvas)}`, shot);
        TITLE_BUTTONS.forEach((b, i) => {
          const seen = game.colourAt(picture, samplePoint(b.at), SAMPLE.w, SAMPLE.h);
          ctx.expect(colourDistance(seen, expected[i]) <= 40,
            `at ratio ${dpr} the ${b.name} button should show ${rgb(expected[i])} at its place, shows ${rgb(seen)}`, shot);
        });
        const q = quarters(picture);
        if (dpr === 1) reference = q;
        else q.forEach((c, i) => ctx.expect(colourDistance(c, reference[i]) <= 24,
          `at ratio ${dpr} quarter ${i + 1} of the picture should look as at ratio 1 ${rgb(reference[i])}, is ${rgb(c)} (is the whole canvas drawn?)`, shot));
        await browser.close();
      }
    },
  },
  ...PHONES.map((phone) => ({
    name: `phone-${phone.name}`,
    about: `a ${phone.width} x ${phone.height} phone at ratio ${phone.dpr}${phone.insets.top ? ` with insets of ${phone.insets.top} px top and ${phone.insets.bottom} px bottom` : ''}: title, Classic and results read whole, taps land`,
    run: (ctx) => phoneReadsWhole(ctx, phone),
  })),
  {
    name: 'safe-area-follows-the-page',
    about: 'a viewport made taller keeps the title covered; insets that change with a resize or a turn reach the view',
    async run(ctx) {
      const browser = await ctx.browser();
      const page = await browser.newPage({ width: 360, height: 640, dpr: 2 });
      ctx.watch(page);
      await page.goto(ctx.url);
      const game = new Game(page);
      await game.waitFirstFrame();
      await game.waitFrames(100);
      // The title was built for 16:9; the viewport grows to 20:9 (a browser's bar slides away).
      await page.emulate({ width: 360, height: 800, dpr: 2 });
      await page.waitFor(`JSON.parse(UTF8ToString(Module._quorrin_view_layout())).frame[1] === 1600`, 5000, 'the view to follow the taller viewport');
      await game.waitFrames(2);
      const tall = await game.layout();
      const [vx0, vy0, vx1, vy1] = tall.visible;
      const covering = tall.pictures.filter((p) => p.box[0] <= vx0 + 0.5 && p.box[1] <= vy0 + 0.5 && p.box[2] >= vx1 - 0.5 && p.box[3] >= vy1 - 0.5);
      const tallShot = await ctx.saveShot('taller', (await game.picture()).bytes);
      ctx.expect(covering.length > 0, `made taller under the title, some picture should still cover the screen ${boxText(tall.visible)}; none does`, tallShot);
      const insetsBecome = async (expected, what) => {
        const text = JSON.stringify(expected);
        await page.waitFor(`JSON.stringify(JSON.parse(UTF8ToString(Module._quorrin_view_layout())).insets) === ${JSON.stringify(text)}`, 5000, what)
          .catch(async (err) => ctx.fail(`${what}: ${err.message}; the view has ${JSON.stringify((await game.layout()).insets)}`));
      };
      await insetsBecome([0, 0, 0, 0], 'no insets at first');
      // A notch and a gesture bar appear with a resize (as when a phone's bars change).
      await page.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34 } });
      await page.emulate({ width: 390, height: 844, dpr: 2 });
      await insetsBecome([0, 94, 0, 68], 'the insets after the resize, in backing pixels');
      // Turned on its side, the notch is at the left, the bar at the bottom: the upright strip in
      // the middle is clear of the notch and keeps only the bar's height.
      await page.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: 47, bottom: 21 } });
      await page.emulate({ width: 844, height: 390, dpr: 2 });
      await insetsBecome([0, 0, 0, 42], 'the strip\'s insets on its side');
      const layout = await game.layout();
      ctx.expect(layout.frame[0] === 2 * Math.floor(390 * 720 / 1280) && layout.frame[1] === 780,
        `on its side the canvas should be an upright strip of ${2 * Math.floor(390 * 720 / 1280)} x 780 pixels, is ${layout.frame.join(' x ')}`);
    },
  },
  {
    name: 'touches-through-to-classic',
    about: 'touches reach title, mode select and Classic; the left button moves the piece one column',
    async run(ctx) {
      const { game } = await openGame(ctx, { query: `?seed=${SEED}` });
      await startClassicFromTitle(ctx, game);
      const before = await game.picture();
      const shotA = await ctx.saveShot('classic-before-left', before.bytes);
      const mark = (await game.audioLog()).length;
      await game.tap(AT.left);
      await game.waitLog(/^\S+ effect sfx\/BrickMove\.ogg/, mark, 5000).catch((err) => ctx.fail(`the left button should move the piece: ${err.message}`, shotA));
      const after = await game.picture();
      const shotB = await ctx.saveShot('classic-after-left', after.bytes);
      // The top of the well, where the new piece stands.
      const k = game.css({ x: 0, y: 0 }).scale * game.page.dpr;
      const tl = game.css({ x: 51, y: 1150 }), br = game.css({ x: 491, y: 800 });
      const rect = { x0: Math.round(tl.x * game.page.dpr), y0: Math.round(tl.y * game.page.dpr), x1: Math.round(br.x * game.page.dpr), y1: Math.round(br.y * game.page.dpr) };
      const shift = bestCellShift(before.picture, after.picture, rect, CELL * k);
      ctx.expect(shift.changed > 0 && shift.dx === -1,
        `after a tap on the left button the piece should stand one column further left; the frames match best moved by ${shift.dx} columns (${shift.changed} pixels changed)`, `${shotA} and ${shotB}`);
    },
  },
  {
    name: 'two-fingers-at-once',
    about: 'a second finger is its own touch: hold left, tap rotate',
    async run(ctx) {
      const { page, game } = await openGame(ctx, { query: `?seed=${SEED}&start=classic` });
      await closeFirstHelp(game, 0);
      const left = game.css(AT.left), rotate = game.css(AT.rotate);
      let mark = (await game.audioLog()).length;
      await page.touch('touchStart', [{ ...left, id: 1 }]);
      await game.waitFrames(3);
      const moved = await game.waitLog(/^\S+ effect sfx\/BrickMove\.ogg/, mark, 5000);
      await page.touch('touchStart', [{ ...left, id: 1 }, { ...rotate, id: 2 }]);   // first finger still down
      await game.waitFrames(3);
      const shot = await ctx.saveShot('two-fingers', (await game.picture()).bytes);
      await game.waitLog(/^\S+ effect sfx\/BrickRotate\.wav/, moved + 1, 5000)
        .catch((err) => ctx.fail(`a second finger on rotate while the first holds left should turn the piece: ${err.message}`, shot));
      await page.touch('touchEnd', [{ ...left, id: 1 }]);
      await page.touch('touchEnd', []);
      await game.waitFrames(3);
    },
  },
  {
    name: 'progress-survives-reload',
    about: 'an option switched off and a best score are still there after a reload',
    async run(ctx) {
      const forecastKey = 'sd_vantreolite_data_option_forecast', classicKey = 'sd_vantreolite_data_gameplay_classic';
      const { page, game } = await openGame(ctx, { query: `?seed=${SEED}` });
      await game.waitFrames(100);
      await game.tap(AT.titleOptions);
      await game.waitFrames(20);
      await game.tap(AT.optionForecastRow);
      await game.waitFrames(5);
      await game.tap(AT.optionClose);
      await game.waitFrames(20);
      let shot = await ctx.saveShot('options-closed', (await game.picture()).bytes);
      ctx.expect(await game.storeInt(forecastKey, 1) === 0, 'the landing-guide option should be stored off after the options closed', shot);

      await startClassicFromTitle(ctx, game);
      // Square to the right wall, one bar to the left wall, the other between: the bottom row.
      const plan = [[AT.right, AT.right, AT.right, AT.drop], [AT.rotate, AT.left, AT.left, AT.left, AT.left, AT.drop], [AT.rotate, AT.drop]];
      let mark = (await game.audioLog()).length;
      for (const presses of plan) {
        for (const at of presses) await game.tap(at);
        mark = 1 + await game.waitLog(/^\S+ effect sfx\/BrickStop\.wav/, mark, 5000);
        await game.waitFrames(6);
      }
      const cleared = await game.waitLog(/^\S+ effect sfx\/BrickScore\.wav/, 0, 5000).catch(() => null);
      await game.waitFrames(10);
      shot = await ctx.saveShot('classic-row-cleared', (await game.picture()).bytes);
      ctx.expect(cleared !== null, 'the three pieces should clear the bottom row (no row-score sound)', shot);
      const best = await game.storeInt(classicKey, 0);
      ctx.expect(best >= 10, `clearing the bottom row should store a Classic best of at least 10, the store holds ${best}`, shot);

      await page.reload();
      await game.waitFirstFrame();
      await game.waitFrames(100);
      shot = await ctx.saveShot('after-reload', (await game.picture()).bytes);
      ctx.expect(await game.storeInt(forecastKey, 1) === 0, 'after the reload the landing-guide option should still be off', shot);
      ctx.expect(await game.storeInt(classicKey, 0) === best, `after the reload the Classic best should still be ${best}`, shot);
      ctx.expect(await game.storeInt('sd_vantreolite_data_help_firstshow', 1) === 0, 'after the reload the first-game help should stay shown', shot);
      // And the options popup shows it: the rotate row ticked, the landing-guide row not.
      await game.tap(AT.titleOptions);
      await game.waitFrames(30);
      const { bytes, picture } = await game.picture();
      shot = await ctx.saveShot('options-after-reload', bytes);
      const on = game.colourAt(picture, AT.optionRotateTick, 50, 50), off = game.colourAt(picture, AT.optionForecastTick, 50, 50);
      ctx.expect(colourDistance(on, off) > 30, `after the reload the landing-guide row should show no tick: its box ${rgb(off)} looks like the ticked rotate row's ${rgb(on)}`, shot);
    },
  },
  {
    name: 'first-touch-starts-the-music',
    about: 'the title\'s music, asked for before the first touch, comes out of the page\'s audio once the touch opens the sound',
    async run(ctx) {
      const { game } = await openGame(ctx);
      await game.page.waitFor('quorrinPage.restArrived', 20000, 'the rest of the files to arrive');
      await game.waitLog(/^\S+ music sfx\/TitleTheme\.mp3/, 0, 15000);
      // On no button: the touch only opens the sound.
      await game.tap({ x: 360, y: 1000 });
      await game.page.waitFor('Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode', 5000, 'the sound device');
      // The samples the page hands the browser's audio output, and how many were above a whisper.
      await game.page.evaluate(`(() => {
        const node = Module.SDL2.audio.scriptProcessorNode, feed = node.onaudioprocess;
        const heard = window.quorrinHeard = { samples: 0, loud: 0 };
        node.onaudioprocess = (e) => {
          feed(e);
          const out = e.outputBuffer;
          for (let i = 0; i < out.length; i++) {
            let loud = false;
            for (let c = 0; c < out.numberOfChannels && !loud; c++) loud = Math.abs(out.getChannelData(c)[i]) > 1e-3;
            heard.loud += loud;
          }
          heard.samples += out.length;
        };
      })()`);
      await sleep(2000);
      const { samples, loud } = await game.page.evaluate('quorrinHeard');
      const shot = await ctx.saveShot('music-after-touch', (await game.picture()).bytes);
      ctx.expect(samples > 0, 'the page\'s audio output should run after the first touch', shot);
      ctx.expect(loud > samples / 2, `the title's music should sound after the first touch; ${loud} of ${samples} samples sounded`, shot);
    },
  },
  {
    name: 'every-effect-sounds',
    about: 'the four effects the page carries as Ogg under their .wav names come out of the page\'s audio',
    async run(ctx) {
      const { game } = await openGame(ctx, { query: `?seed=${SEED}` });
      // The effects come with the rest of the files, which may still be arriving at the title.
      await game.page.waitFor('quorrinPage.restArrived', 20000, 'the rest of the files to arrive');
      const kinds = await game.page.evaluate(`['BrickRotate', 'BrickStop', 'fastDown', 'BrickScore'].map((name) => {
        const head = FS.readFile('/assets/sfx/' + name + '.wav').subarray(0, 4);
        return name + ' ' + String.fromCharCode(...head); })`);
      ctx.expect(kinds.every((k) => k.endsWith(' OggS')), `the page's effects should be Ogg data under their .wav names: ${kinds.join(', ')}`);
      // Music off, so that only the effects sound.
      await game.waitFrames(100);
      await game.tap(AT.titleOptions);
      await game.waitFrames(20);
      await game.tap(AT.optionMusicRow);
      await game.waitFrames(5);
      await game.tap(AT.optionClose);
      await game.waitFrames(20);
      ctx.expect(await game.storeInt('sd_vantreolite_data_option_music', 1) === 0, 'the music should be stored off');
      // Classic, with no music to wait for: the countdown, then the first game's help opens.
      let mark = (await game.audioLog()).length;
      await game.tap(AT.titlePlay);
      mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
      await game.waitFrames(42 + 90);
      await game.tap(AT.modeClassic);
      mark = 1 + await game.waitLog(/^\S+ effect sfx\/Go\.ogg/, mark, 15000);
      mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark);
      await game.waitFrames(5);
      await game.tap(AT.helpClose);
      await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000);
      await game.waitFrames(10);

      // What the page hands the browser's audio output, as stretches of sound (samples above a
      // whisper, gaps under 20 ms bridged) counted in samples since the hook was put in.
      await game.page.waitFor('Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode', 5000, 'the sound device');
      await game.page.evaluate(`(() => {
        const node = Module.SDL2.audio.scriptProcessorNode, feed = node.onaudioprocess;
        const heard = window.quorrinHeard = { rate: 0, samples: 0, stretches: [] };
        node.onaudioprocess = (e) => {
          feed(e);
          const out = e.outputBuffer, bridge = out.sampleRate * 0.02;
          heard.rate = out.sampleRate;
          for (let i = 0; i < out.length; i++) {
            let loud = false;
            for (let c = 0; c < out.numberOfChannels && !loud; c++) loud = Math.abs(out.getChannelData(c)[i]) > 1e-3;
            if (!loud) continue;
            const at = heard.samples + i, last = heard.stretches[heard.stretches.length - 1];
            if (last && at - last[1] <= bridge) last[1] = at;
            else heard.stretches.push([at, at]);
          }
          heard.samples += out.length;
        };
      })()`);
      // Waits until nothing has sounded for 200 ms; returns the sample count then.
      const quiet = async () => {
        for (let i = 0; i < 100; i++) {
          const { rate, samples, stretches } = await game.page.evaluate('quorrinHeard');
          const last = stretches[stretches.length - 1];
          if (rate && samples > rate * 0.2 && (!last || last[1] < samples - rate * 0.2)) return samples;
          await sleep(100);
        }
        ctx.fail('the game should fall quiet between its effects', await ctx.saveShot('never-quiet', (await game.picture()).bytes));
      };
      // How long the first stretch of sound after sample `from` lasted, in ms.
      const soundedFor = async (from) => {
        await sleep(1500);
        const { rate, stretches } = await game.page.evaluate('quorrinHeard');
        const first = stretches.find(([begin]) => begin >= from);
        return first ? ((first[1] - first[0] + 1) / rate) * 1000 : 0;
      };
      // Taps `setup`, waits for quiet, then taps `presses` (again and again while `repeat`)
      // until the effect is asked for; the sound that follows must last at least `minMs`.
      const effect = async (name, setup, presses, minMs, repeat = false) => {
        for (const at of setup) await game.tap(at);
        const from = await quiet(), mark = (await game.audioLog()).length;
        const asked = new RegExp(`^\\S+ effect sfx/${name}\\.wav`);
        for (let round = 0; round < (repeat ? 30 : 1); round++) {
          for (const at of presses) await game.tap(at);
          if (repeat && (await game.audioLog()).slice(mark).some((line) => asked.test(line))) break;
        }
        await game.waitLog(asked, mark, 8000);
        const ms = await soundedFor(from);
        const shot = await ctx.saveShot(`sounded-${name}`, (await game.picture()).bytes);
        ctx.expect(ms >= minMs, `${name}.wav should sound for at least ${minMs} ms; the page's audio sounded for ${ms.toFixed(0)} ms`, shot);
      };
      // The square to the right wall, dropped: it lands (BrickStop, 224 ms) and the drop sounds
      // (fastDown, 471 ms, at once). One bar turned (BrickRotate, 85 ms), to the left wall and
      // stepped down until it lands (BrickStop alone); the other bar between, dropped: the
      // bottom row goes (BrickScore, 2,244 ms; the stars' sounds follow 0.7 s after it, so it
      // must at least bridge the silence between the drop's sound and theirs).
      await effect('fastDown', [AT.right, AT.right, AT.right], [AT.drop], 400);
      await effect('BrickRotate', [], [AT.rotate], 40);
      await effect('BrickStop', [AT.left, AT.left, AT.left, AT.left], [AT.down], 100, true);
      await effect('BrickScore', [AT.rotate], [AT.drop], 650);
    },
  },
  {
    name: 'hidden-and-shown',
    about: 'a hidden page stops its frames and pauses the music; shown again, both resume',
    async run(ctx) {
      const { browser, page, game } = await openGame(ctx, { flags: ['--autoplay-policy=no-user-gesture-required'] });
      let mark = 1 + await game.waitLog(/^\S+ music sfx\/TitleTheme\.mp3/, 0, 15000);
      const { windowId } = await browser.send('Browser.getWindowForTarget', { targetId: page.targetId });
      await browser.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
      await page.waitFor('document.visibilityState === "hidden"', 5000, 'the page to be hidden');
      mark = 1 + await game.waitLog(/^\S+ music-pause/, mark, 5000);
      const f0 = await game.frames();
      await sleep(500);
      const f1 = await game.frames();
      ctx.expect(f1 - f0 <= 1, `a hidden page should draw no frames; it drew ${f1 - f0} in 0.5 s`);
      await browser.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
      await page.waitFor('document.visibilityState === "visible"', 5000, 'the page to be shown');
      await game.waitLog(/^\S+ music-resume/, mark, 5000);
      await game.waitFrames(10, 5000);
    },
  },
  {
    name: 'back-reaches-the-game',
    about: 'the history back and Escape are the game\'s back key; the page stays',
    async run(ctx) {
      const { page, game } = await openGame(ctx);
      await game.waitFrames(120);
      const href = await page.evaluate('location.href');
      let mark = (await game.audioLog()).length;
      await page.evaluate('history.back()');
      await page.waitFor('quorrinPage.backs === 1', 5000, 'the back gesture to reach the game');
      // On the title the back key opens the exit popup, which slides in with its sound.
      mark = 1 + await game.waitLog(/^\S+ effect sfx\/Move\.ogg/, mark, 5000);
      await game.waitFrames(45);
      const shot = await ctx.saveShot('back-exit-popup', (await game.picture()).bytes);
      ctx.expect(await page.evaluate('location.href') === href, 'the back gesture should keep the page', shot);
      ctx.expect(await page.evaluate('history.state && history.state.quorrin') === 'game', 'after a back the page should have its history entry again', shot);
      await page.evaluate('history.back()');
      await page.waitFor('quorrinPage.backs === 2', 5000, 'the second back to reach the game');
      mark = 1 + await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000);   // the popup closes
      await game.waitFrames(30);
      await page.key('Escape', 'Escape', 27);
      await game.waitLog(/^\S+ effect sfx\/Move\.ogg/, mark, 5000)
        .catch((err) => ctx.fail(`Escape should be the back key and open the exit popup: ${err.message}`));
    },
  },
  {
    name: 'backs-in-a-burst',
    about: 'backs 0 ms apart, and backs while the page is busy, all reach the game and the page stays',
    async run(ctx) {
      const { page, game } = await openGame(ctx);
      await game.waitFrames(120);
      const href = await page.evaluate('location.href');
      const mark = (await game.audioLog()).length;
      // Two at once: the exit popup opens and closes again.
      await page.evaluate('history.back(); history.back();');
      await page.waitFor('quorrinPage.backs === 2', 5000, 'both backs to reach the game');
      await game.waitFrames(30);
      let shot = await ctx.saveShot('two-backs', (await game.picture()).bytes);
      ctx.expect(await page.evaluate('location.href') === href, 'two backs at once should keep the page', shot);
      // The popup slides in (one sound), and out again on its no (a click, two sounds).
      const lines = (await game.audioLog()).slice(mark);
      const count = (re) => lines.filter((l) => re.test(l)).length;
      ctx.expect(count(/ effect sfx\/Move\.ogg/) === 3 && count(/ effect sfx\/SelectSound\.ogg/) === 1,
        `the two backs should open the exit popup and close it again: ${lines.join('; ')}`, shot);
      // Three backs 150 ms apart inside one long task: none can be answered before it ends.
      await page.evaluate(`setTimeout(() => {
          const busy = (ms) => { const end = performance.now() + ms; while (performance.now() < end); };
          history.back(); busy(150); history.back(); busy(150); history.back(); busy(150);
        }, 0)`);
      await page.waitFor('quorrinPage.backs === 5', 5000, 'the three backs of the long task to reach the game');
      await game.waitFrames(30);
      shot = await ctx.saveShot('backs-in-a-long-task', (await game.picture()).bytes);
      ctx.expect(await page.evaluate('location.href') === href, 'backs during a long task should keep the page', shot);
      const state = await page.evaluate('history.state');
      ctx.expect(state && state.quorrin === 'game' && state.depth === 8, `the page should stand on its top entry again: ${JSON.stringify(state)}`, shot);
      // One more back opens the exit popup, and its yes still leaves, past every entry.
      await game.waitFrames(60);
      const before = await page.evaluate('history.length');
      const last = (await game.audioLog()).length;
      await page.evaluate('history.back()');
      await game.waitLog(/^\S+ effect sfx\/Move\.ogg/, last, 5000);
      await game.waitFrames(50);
      await game.tap(AT.exitYes, { settle: false });
      await page.waitFor(`location.href !== ${JSON.stringify(href)} || !document.getElementById('message').hidden`, 5000, 'the page to leave on the exit popup\'s yes');
      ctx.expect(before >= 9, `the page should keep its spare entries (history length ${before})`);
    },
  },
  {
    name: 'turned-phone-asks-upright',
    about: 'a touch phone on its side is asked to stand upright and its game pauses; a wide desktop window is not',
    async run(ctx) {
      const { page, game } = await openGame(ctx, { query: `?seed=${SEED}&start=classic` });
      await closeFirstHelp(game, 0);
      await game.waitFrames(30);
      const mark = (await game.audioLog()).length;
      await page.emulate({ width: PHONE.height, height: PHONE.width });
      await page.waitFor('quorrinPage.turned && !document.getElementById("upright").hidden', 5000, 'the page asking to turn the phone upright');
      const shot = await ctx.saveShot('turned', await page.screenshot());
      const text = await page.evaluate('document.getElementById("upright").innerText');
      ctx.expect(/turn your phone upright/i.test(text), `the cover should ask to turn the phone upright; it says "${text}"`, shot);
      const cover = await page.evaluate(`(() => { const r = document.getElementById('upright').getBoundingClientRect();
          const top = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
          return { w: r.width, h: r.height, onTop: top === document.getElementById('upright') || document.getElementById('upright').contains(top) }; })()`);
      ctx.expect(cover.w >= PHONE.height && cover.h >= PHONE.width && cover.onTop, `the cover should lie over the whole page: ${JSON.stringify(cover)}`, shot);
      await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000).catch((err) => ctx.fail(`the game in play should pause: ${err.message}`, shot));
      await game.waitLog(/^\S+ music-pause/, mark, 5000).catch((err) => ctx.fail(`the music should pause under the cover: ${err.message}`, shot));
      const still = await game.frames();
      await sleep(500);
      ctx.expect(await game.frames() === still, 'no frames should run under the cover', shot);

      const back = (await game.audioLog()).length;
      await page.emulate(PHONE);
      await page.waitFor('!quorrinPage.turned && document.getElementById("upright").hidden', 5000, 'the cover to go when the phone stands upright');
      await game.waitFrames(30);
      const pausedShot = await ctx.saveShot('upright-again', (await game.picture()).bytes);
      await game.waitLog(/^\S+ music-resume/, back, 5000).catch((err) => ctx.fail(`the music should come back: ${err.message}`, pausedShot));
      const lines = (await game.audioLog()).slice(back);
      ctx.expect(!lines.some((l) => / effect sfx\/SelectSound\.ogg/.test(l)), `standing upright again should not resume the game by itself: ${lines.join('; ')}`, pausedShot);

      // A desktop browser's wide window has no finger for a pointer: it keeps its strip.
      const wide = await (await ctx.browser()).newPage();
      ctx.watch(wide);
      await wide.send('Emulation.setDeviceMetricsOverride', { width: 1000, height: 600, deviceScaleFactor: 1, mobile: false });
      await wide.goto(ctx.url);
      await new Game(wide).waitFirstFrame();
      ctx.expect(await wide.evaluate('quorrinPage.turned === false && document.getElementById("upright").hidden'), 'a wide window without touch should not be asked to turn');
    },
  },
  {
    name: 'storage-kept-when-first-saved',
    about: 'the page asks for persistent storage once, when progress is first saved, and keeps the answer',
    async run(ctx) {
      const browser = await ctx.browser();
      const page = await browser.newPage(PHONE);
      ctx.watch(page);
      await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.quorrinPersistAsked = 0;
          if (navigator.storage && navigator.storage.persist) {
            const persist = navigator.storage.persist.bind(navigator.storage);
            navigator.storage.persist = () => { window.quorrinPersistAsked++; return persist(); };
          }` });
      await page.goto(ctx.url + `?seed=${SEED}`);
      const game = new Game(page);
      await game.waitFirstFrame();
      await game.waitFrames(100);
      const early = await page.evaluate('({ writes: Module.quorrinStorage.writes, asked: quorrinPersistAsked })');
      ctx.expect(early.writes > 0 || early.asked === 0, `nothing was saved yet, so nothing should be asked: ${JSON.stringify(early)}`);
      // An option switched is saved as the options close.
      const switchForecast = async () => {
        await game.tap(AT.titleOptions);
        await game.waitFrames(20);
        await game.tap(AT.optionForecastRow);
        await game.waitFrames(5);
        await game.tap(AT.optionClose);
        await game.waitFrames(20);
      };
      await switchForecast();
      await page.waitFor(`Module.quorrinStorage.writes > ${early.writes} && Module.quorrinStorage.kept !== null`, 5000, 'the first save and the browser\'s answer');
      const writes = await page.evaluate('Module.quorrinStorage.writes');
      await switchForecast();
      await page.waitFor(`Module.quorrinStorage.writes > ${writes}`, 5000, 'a later save');
      const after = await page.evaluate('navigator.storage.persisted().then((p) => ({ persisted: p, asked: quorrinPersistAsked, kept: Module.quorrinStorage.kept }))');
      ctx.expect(after.asked === 1, `persistent storage should be asked for once, asked ${after.asked} times`);
      ctx.expect(after.kept === after.persisted, `the page should know what the browser answered: ${JSON.stringify(after)}`);
    },
  },
  {
    name: 'rate-and-more-lead-somewhere',
    about: 'RATE NOW and MORE GAMES open the game\'s web address in a new tab; the exit\'s yes opens none',
    async run(ctx) {
      const { browser, page, game } = await openGame(ctx);
      const opened = [];
      await browser.send('Target.setDiscoverTargets', { discover: true });
      const seen = (p) => { const info = p.targetInfo; if (info.type === 'page' && info.openerId === page.targetId && /^https?:/.test(info.url) && !opened.includes(info.targetId + ' ' + info.url)) opened.push(info.targetId + ' ' + info.url); };
      browser.on('Target.targetCreated', seen);
      browser.on('Target.targetInfoChanged', seen);
      const tabs = () => [...new Set(opened.map((o) => o.split(' ')[0]))];
      // A new tab hides the game's: it is closed and the game's brought back.
      const backToGame = async () => {
        for (const id of tabs()) await browser.send('Target.closeTarget', { targetId: id }).catch(() => {});
        await page.send('Page.bringToFront');
        await page.waitFor('document.visibilityState === "visible"', 5000, 'the game\'s tab to be shown again');
      };
      await game.waitFrames(100);
      await game.tap({ x: 80, y: 220 });                 // the rate button opens the rate popup
      await game.waitFrames(60);
      let shot = await ctx.saveShot('rate-popup', (await game.picture()).bytes);
      await game.tap({ x: 500, y: 490 }, { settle: false });   // RATE NOW: the new tab hides this one
      const end = Date.now() + 5000;
      while (tabs().length < 1 && Date.now() < end) await sleep(50);
      ctx.expect(tabs().length === 1 && opened.every((o) => o.includes('https://quorrin.example')), `RATE NOW should open the game's web address: ${JSON.stringify(opened)}`, shot);
      await backToGame();
      await page.evaluate('history.back()');             // closes the popup
      await game.waitFrames(60);
      await game.tap({ x: 550, y: 220 }, { settle: false });   // MORE GAMES
      const end2 = Date.now() + 5000;
      while (tabs().length < 2 && Date.now() < end2) await sleep(50);
      shot = await ctx.saveShot('more-games', (await game.picture()).bytes);
      ctx.expect(tabs().length === 2, `MORE GAMES should open the game's web address: ${JSON.stringify(opened)}`, shot);
      await backToGame();
      await page.evaluate('history.back()');             // the exit popup
      await game.waitFrames(60);
      await game.tap(AT.exitYes, { settle: false });
      await sleep(1000);
      ctx.expect(tabs().length === 2, `the exit popup's yes should open no tab: ${JSON.stringify(opened)}`);
    },
  },
  {
    name: 'buttons-take-a-thumb',
    about: 'at 360 x 640 a button smaller than 44 CSS px takes a touch just beside its picture, and no further',
    async run(ctx) {
      const { game } = await openGame(ctx);
      await game.waitFrames(100);
      await game.tap(AT.titleOptions);
      await game.waitFrames(60);
      // The options' close button: 33 CSS px wide, so 16.5 px each side of its centre; its touch
      // area reaches 22 px. In design points (two a CSS pixel here): 33 and 44.
      const outside = { x: AT.optionClose.x + 40, y: AT.optionClose.y };
      const shot = await ctx.saveShot('options-open', (await game.picture()).bytes);
      let mark = (await game.audioLog()).length;
      await game.tap({ x: AT.optionClose.x + 52, y: AT.optionClose.y });   // 26 px: beyond
      await game.waitFrames(20);
      ctx.expect(!(await game.audioLog()).slice(mark).some((l) => / effect sfx\/SelectSound\.ogg/.test(l)), 'a touch 26 CSS px from the close button should not close the options', shot);
      mark = (await game.audioLog()).length;
      await game.tap(outside);                                          // 20 px: inside the area
      await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, mark, 5000)
        .catch((err) => ctx.fail(`a touch 20 CSS px from the close button's centre (outside its picture) should close the options: ${err.message}`, shot));
    },
  },
  {
    name: 'exit-leaves-the-page',
    about: 'the exit popup\'s yes leaves the page, back past its own entries',
    async run(ctx) {
      const browser = await ctx.browser();
      const page = await browser.newPage(PHONE);
      ctx.watch(page);
      const before = ctx.url + 'manifest.webmanifest';
      await page.goto(before);
      await page.goto(ctx.url);
      const game = new Game(page);
      await game.waitFirstFrame();
      await game.waitFrames(100);
      // Back opens the exit popup; its yes button ends the game.
      await page.evaluate('history.back()');
      await page.waitFor('quorrinPage.backs === 1', 5000, 'the back to reach the game');
      await game.waitFrames(50);
      const shot = await ctx.saveShot('exit-popup', await page.screenshot());
      await game.tap(AT.exitYes, { settle: false });
      await page.waitFor(`location.href === ${JSON.stringify(before)}`, 5000, `the page before the game (${before}) after the exit popup's yes`)
        .catch((err) => ctx.fail(err.message, shot));

      // Opened on its own, there is nowhere to go back to: the page says the game has ended.
      const alone = await browser.newPage({ url: ctx.url });
      ctx.watch(alone);
      await alone.waitFor('window.quorrinPage && quorrinPage.firstFrameAt !== null', 30000, 'the first title frame');
      await alone.evaluate('Module.onExitGame()');
      const text = await alone.waitFor(`!document.getElementById('message').hidden && document.getElementById('message-text').textContent`, 5000, 'the closing message');
      ctx.expect(/has ended/.test(text), `a page with nothing before it should say the game has ended; it says "${text}"`);
    },
  },
  {
    name: 'installable-app',
    about: 'the browser finds the manifest, its icons and the worker enough to install the page',
    async run(ctx) {
      const { page } = await openGame(ctx);
      await page.waitFor('navigator.serviceWorker.controller !== null', 15000, 'the service worker to take the page');
      const manifest = await page.send('Page.getAppManifest');
      ctx.expect(manifest.errors.length === 0, `the manifest should parse cleanly: ${JSON.stringify(manifest.errors)}`);
      const app = JSON.parse(manifest.data);
      ctx.expect(app.name === 'Quorrin' && app.display === 'standalone' && app.orientation === 'portrait' && /^#[0-9a-f]{6}$/.test(app.theme_color),
        `the manifest should name Quorrin, standalone, portrait, with a theme colour: ${manifest.data}`);
      for (const size of [192, 512]) {
        const icon = decodePng(fs.readFileSync(path.join(ctx.dist, `icons/icon-${size}.png`)));
        ctx.expect(icon.width === size && icon.height === size, `icons/icon-${size}.png should be ${size} x ${size}, is ${icon.width} x ${icon.height}`);
      }
      const { installabilityErrors } = await page.send('Page.getInstallabilityErrors');
      ctx.expect(installabilityErrors.length === 0, `the page should be installable; the browser says ${JSON.stringify(installabilityErrors)}`);
    },
  },
  {
    name: 'no-benchmark-in-the-page',
    about: 'the page players download exports what the page and its tests use, no benchmark',
    async run(ctx) {
      const wasm = new WebAssembly.Module(fs.readFileSync(path.join(ctx.dist, 'quorrin.wasm')));
      const exported = WebAssembly.Module.exports(wasm).map((e) => e.name);
      const script = fs.readFileSync(path.join(ctx.dist, 'quorrin.js'), 'utf8');
      ctx.expect(!exported.some((n) => /bench/.test(n)) && !/quorrin_bench/.test(script),
        `quorrin.wasm and quorrin.js should carry no benchmark; the wasm exports ${exported.filter((n) => /bench/.test(n)).join(', ')}`);
      const { page } = await openGame(ctx);
      const seen = await page.evaluate(`['_quorrin_back', '_quorrin_frames', '_quorrin_bench_play_step'].map((f) => typeof Module[f])`);
      ctx.expect(seen[0] === 'function' && seen[1] === 'function' && seen[2] === 'undefined',
        `the running page should offer _quorrin_back and _quorrin_frames and no _quorrin_bench_play_step: ${seen.join(', ')}`);
    },
  },
  {
    name: 'server-answers',
    about: 'types, gzip, revalidation, and nothing outside the page\'s folder',
    async run(ctx) {
      const gzip = { 'Accept-Encoding': 'gzip, deflate' };
      const size = (f) => fs.statSync(path.join(ctx.dist, f)).size;
      const cases = [
        { path: '/', headers: gzip, status: 200, type: /^text\/html/, encoding: 'gzip' },
        { path: '/quorrin.wasm', headers: gzip, status: 200, type: /^application\/wasm$/, encoding: 'gzip' },
        { path: '/quorrin.wasm', status: 200, type: /^application\/wasm$/, encoding: undefined, length: size('quorrin.wasm') },
        { path: '/quorrin.data?x=1', headers: gzip, status: 200, type: /^application\/octet-stream$/, encoding: 'gzip' },
        { path: '/manifest.webmanifest', status: 200, type: /^application\/manifest\+json/ },
        { path: '/icons/icon-192.png', headers: gzip, status: 200, type: /^image\/png$/, encoding: undefined, length: size('icons/icon-192.png') },
        { path: '/../../../../etc/passwd', status: 404 },
        { path: '/%2e%2e/%2e%2e/%2e%2e/etc/passwd', status: 404 },
        { path: '/icons/..%2f..%2f..%2fetc%2fpasswd', status: 404 },
        { path: '/index.html%00.png', status: 404 },
        { path: '/%E0%A4%A', status: 404 },
        { path: '/icons/', status: 404 },
        { path: '/missing.js', status: 404 },
        { path: '/index.html', method: 'POST', status: 405 },
      ];
      for (const c of cases) {
        const r = await request(ctx.url.replace(/\/$/, '') + c.path, c);
        const what = `${c.method || 'GET'} ${c.path}`;
        ctx.expect(r.status === c.status, `${what} should answer ${c.status}, answered ${r.status}`);
        if (c.type) ctx.expect(c.type.test(r.headers['content-type'] || ''), `${what} should be of type ${c.type}, is ${r.headers['content-type']}`);
        if ('encoding' in c) ctx.expect(r.headers['content-encoding'] === c.encoding, `${what} should have content encoding ${c.encoding}, has ${r.headers['content-encoding']}`);
        if (c.length !== undefined) ctx.expect(r.length === c.length, `${what} should send ${c.length} bytes, sent ${r.length}`);
        if (c.status === 200) ctx.expect(/no-cache/.test(r.headers['cache-control'] || ''), `${what} should be revalidated (no-cache), is ${r.headers['cache-control']}`);
      }
      const first = await request(ctx.url + 'quorrin.js', { headers: gzip });
      const again = await request(ctx.url + 'quorrin.js', { headers: { ...gzip, 'If-None-Match': first.headers.etag } });
      ctx.expect(again.status === 304 && again.length === 0, `a revalidation with the current ETag should answer 304 with no body, answered ${again.status} with ${again.length} bytes`);
    },
  },
  {
    name: 'offline-reload',
    about: 'after one visit a reload is served by the service worker with the server stopped',
    async run(ctx) {
      const { page, game } = await openGame(ctx);
      await page.waitFor(`navigator.serviceWorker.controller && caches.keys().then(async (names) => {
          if (names.length !== 1) return false;
          const cache = await caches.open(names[0]);
          return (await cache.keys()).length >= 7; })`, 30000, 'the service worker to keep the page');
      await ctx.stopServer();
      try {
        await page.reload();
        // The page itself, not the browser's error page, and every file through the worker.
        const served = await page.evaluate(`(() => {
          const nav = performance.getEntriesByType('navigation')[0];
          return { title: document.title, page: !!window.quorrinPage, worker: !!nav && nav.workerStart > 0 }; })()`);
        ctx.expect(served.title === 'Quorrin' && served.page && served.worker,
          `with the server stopped the reload should be answered by the service worker; got ${JSON.stringify(served)}`);
        await game.waitFirstFrame();
        await game.waitFrames(150);
        const fromNetwork = await page.evaluate(`performance.getEntriesByType('resource')
          .filter((e) => /quorrin\.(js|wasm|data)$/.test(e.name) && !(e.workerStart > 0)).map((e) => e.name)`);
        ctx.expect(fromNetwork.length === 0, `offline, every game file should come from the service worker; these did not: ${fromNetwork.join(', ')}`);
        const { bytes, picture } = await game.picture();
        const shot = await ctx.saveShot('offline-title', bytes);
        const expected = expectedButtonColour(ctx.assets, 0);
        const seen = game.colourAt(picture, samplePoint(AT.titlePlay), SAMPLE.w, SAMPLE.h);
        ctx.expect(colourDistance(seen, expected) <= 40, `offline, the title's play button should show ${rgb(expected)}, shows ${rgb(seen)}`, shot);
      } finally {
        await ctx.startServer();
      }
    },
  },
  {
    name: 'new-version-replaces-cache',
    about: 'a rebuilt page installs under a new cache name and the old cache goes',
    async run(ctx) {
      const dist = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-sw-'));
      const assets = path.join(dist, '..', path.basename(dist) + '-assets');
      try {
        fs.mkdirSync(assets);
        fs.writeFileSync(path.join(assets, 'icon.png'), encodePng({ width: 32, height: 32, data: Buffer.alloc(32 * 32 * 4, 200) }));
        fs.copyFileSync(new URL('./fixture/quorrin.js', import.meta.url), path.join(dist, 'quorrin.js'));
        fs.writeFileSync(path.join(dist, 'quorrin.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
        const build = (text) => {
          fs.writeFileSync(path.join(dist, 'quorrin.data'), text);
          execFileSync(path.join(ctx.root, 'tools/web/finish-dist.sh'), [dist, assets], { stdio: 'pipe' });
          return /const VERSION = "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(dist, 'sw.js'), 'utf8'))[1];
        };
        const v1 = build('first build');
        let server = await startServer({ root: dist, port: 0 });
        const port = server.address().port, url = `http://127.0.0.1:${port}/`;
        const browser = await ctx.browser();
        const page = await browser.newPage(PHONE);
        ctx.watch(page);
        await page.goto(url);
        await page.waitFor(`Module.fixtureText === 'first build' && navigator.serviceWorker.controller !== null`, 15000, 'the first build to run under its worker');
        await page.waitFor(`caches.keys().then((k) => k.join())`, 10000).then((names) =>
          ctx.expect(names === `quorrin-${v1}`, `after the first visit the only cache should be quorrin-${v1}, the caches are ${names}`));

        const v2 = build('second build');
        ctx.expect(v2 !== v1, 'a changed file should give the page a new version');
        await stopServer(server);
        server = await startServer({ root: dist, port });
        try {
          await page.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update())');
          const names = await page.waitFor(`caches.keys().then((k) => k.length === 1 && k[0] === 'quorrin-${v2}' && k.join())`, 15000, `the cache to become quorrin-${v2} alone`);
          ctx.expect(names === `quorrin-${v2}`, `the caches should be quorrin-${v2} alone, are ${names}`);
          await stopServer(server);
          await page.reload();
          await page.waitFor(`window.Module && Module.fixtureText`, 10000, 'the page to run offline').then((text) =>
            ctx.expect(text === 'second build', `offline after the update the page should run the second build, runs "${text}"`));
        } finally {
          await stopServer(server).catch(() => {});
        }
      } finally {
        fs.rmSync(dist, { recursive: true, force: true });
        fs.rmSync(assets, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'loading-screen-progress',
    about: 'on a slow connection the loading screen\'s bar fills while the data comes, then gives way',
    async run(ctx) {
      const browser = await ctx.browser();
      const page = await browser.newPage(PHONE);
      ctx.watch(page);
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 16e6 / 8, uploadThroughput: 16e6 / 8 });
      await page.send('Page.navigate', { url: ctx.url });
      const seen = [];
      let shot = null;
      const end = Date.now() + 60000;
      while (Date.now() < end) {
        const s = await page.evaluate(`window.quorrinPage ? { p: quorrinPage.progress, first: quorrinPage.firstFrameAt !== null,
            width: document.getElementById('bar-fill').style.width, shown: !document.getElementById('loading').hidden } : null`).catch(() => null);
        if (s) {
          seen.push(s);
          if (!shot && s.p > 0.2 && s.p < 0.9) shot = await ctx.saveShot('loading', await page.screenshot());
          if (s.first) break;
        }
        await sleep(100);
      }
      const between = seen.filter((s) => s.p > 0.05 && s.p < 0.95 && s.shown);
      ctx.expect(between.length >= 2, `while the data comes the bar should show some of it: saw ${JSON.stringify(seen.map((s) => +s.p.toFixed(2)))}`, shot);
      ctx.expect(seen.every((s, i) => i === 0 || s.p >= seen[i - 1].p), `the bar should never move back: ${JSON.stringify(seen.map((s) => +s.p.toFixed(2)))}`, shot);
      ctx.expect(between.every((s) => Math.abs(parseFloat(s.width) - s.p * 100) < 0.1), `the bar should be drawn as wide as the progress: ${JSON.stringify(between)}`, shot);
      await page.waitFor(`document.getElementById('loading').hidden`, 3000, 'the loading screen to give way to the game');
    },
  },
  {
    name: 'title-before-the-rest',
    about: 'on a slow link the title comes before the rest of the files, the bar counts every byte and reads 100 % only when all is in; a touch meanwhile waits for them',
    async run(ctx) {
      const browser = await ctx.browser();
      const page = await browser.newPage(PHONE);
      ctx.watch(page);
      await page.send('Network.enable');
      await page.send('Network.emulateNetworkConditions', { offline: false, latency: 100, downloadThroughput: 200e3, uploadThroughput: 200e3 });
      await page.send('Page.navigate', { url: ctx.url });
      const seen = [];
      let tapped = false, shot = null;
      const game = new Game(page);
      const end = Date.now() + 90000;
      while (Date.now() < end) {
        const s = await page.evaluate(`window.quorrinPage ? { p: quorrinPage.progress, first: quorrinPage.firstFrameAt !== null, rest: quorrinPage.restArrived,
            text: document.getElementById('status').textContent, restText: document.getElementById('rest').hidden ? null : document.getElementById('rest-text').textContent,
            width: document.getElementById('bar-fill').style.width } : null`).catch(() => null);
        if (s) {
          seen.push(s);
          if (s.first && !s.rest && !tapped) {
            // PLAY on the title while the rest still comes: held, not lost.
            shot = await ctx.saveShot('title-while-the-rest-comes', await page.screenshot());
            const p = game.css(AT.titlePlay);
            await page.touch('touchStart', [{ x: p.x, y: p.y, id: 1 }]);
            await sleep(60);
            await page.touch('touchEnd', []);
            tapped = true;
          }
          if (s.first && s.rest) break;
        }
        await sleep(100);
      }
      const trail = JSON.stringify(seen.map((s) => +s.p.toFixed(2)));
      ctx.expect(seen.length && seen[seen.length - 1].rest, `every file should arrive: ${trail}`, shot);
      ctx.expect(seen.some((s) => s.first && !s.rest), `the title should be drawn before the rest of the files is in: ${JSON.stringify(seen.slice(-5))}`, shot);
      ctx.expect(seen.every((s, i) => i === 0 || s.p >= seen[i - 1].p), `the bar should never move back: ${trail}`, shot);
      const early = seen.filter((s) => !(s.first && s.rest));
      ctx.expect(early.every((s) => s.p < 1 && !/100\s*%/.test(s.text) && !/100\s*%/.test(s.restText || '')), `nothing should read 100 % before the game runs with every file: ${JSON.stringify(early.filter((s) => s.p >= 1 || /100/.test(s.text)))}`, shot);
      ctx.expect(early.filter((s) => s.p > 0).every((s) => Math.abs(parseFloat(s.width) - s.p * 100) < 0.1), `the bar should be drawn as wide as the progress: ${JSON.stringify(early.slice(0, 6))}`, shot);
      ctx.expect(seen.filter((s) => !s.first && s.p > 0.02 && s.p < 0.98).length >= 3, `the bar should fill while the code and the title's files come: ${trail}`, shot);
      ctx.expect(seen.some((s) => s.first && !s.rest && s.restText && /Loading/.test(s.restText)), 'under the title the page should show the rest still coming', shot);
      // Every byte: the bar's share at the first frame is the share of bytes already in.
      const sizes = await page.evaluate(`(async () => { const t = await (await fetch('shell.js')).text(); return JSON.parse(/FILE_SIZES = (\\{[^}]*\\})/.exec(t)[1]); })()`);
      const total = Object.values(sizes).reduce((a, b) => a + b, 0);
      const atFirst = seen.find((s) => s.first);
      ctx.expect(atFirst.p <= (total - sizes['quorrin-rest.data'] / 2) / total, `at the first title frame the bar (${atFirst.p.toFixed(2)}) should not count the rest as in (${JSON.stringify(sizes)})`, shot);
      // The rest came after the title, and the held PLAY opened the mode select once it was in.
      const timing = await page.evaluate(`(() => { const e = performance.getEntriesByType('resource').find((r) => r.name.endsWith('/quorrin-rest.data'));
          return { restEnd: e ? e.responseEnd : null, first: quorrinPage.firstFrameAt }; })()`);
      ctx.expect(timing.restEnd !== null && timing.restEnd > timing.first, `the rest should finish arriving after the first title frame: ${JSON.stringify(timing)}`, shot);
      await game.waitLog(/^\S+ effect sfx\/SelectSound\.ogg/, 0, 5000).catch((err) => ctx.fail(`PLAY pressed while the rest came should act once it is in: ${err.message}`, shot));
      await page.waitFor(`document.getElementById('rest').hidden`, 3000, 'the bar under the title to go');
    },
  },
  {
    name: 'plain-message-on-failure',
    about: 'no WebAssembly, or a download that fails, shows a plain message',
    async run(ctx) {
      const browser = await ctx.browser();
      let page = await browser.newPage(PHONE);
      ctx.watch(page);
      await page.send('Page.addScriptToEvaluateOnNewDocument', { source: 'delete window.WebAssembly;' });
      await page.goto(ctx.url);
      let text = await page.waitFor(`!document.getElementById('message').hidden && document.getElementById('message-text').textContent`, 5000, 'the message');
      ctx.expect(/WebAssembly/.test(text), `without WebAssembly the page should say it needs it; it says "${text}"`);

      // The same page with its data missing.
      const partial = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-partial-'));
      // Copies, not links: the server refuses a file whose real place is outside its folder.
      for (const f of fs.readdirSync(ctx.dist)) {
        if (f !== 'quorrin.data') fs.cpSync(path.resolve(ctx.dist, f), path.join(partial, f), { recursive: true });
      }
      const server = await startServer({ root: partial, port: 0 });
      try {
        page = await browser.newPage(PHONE);
        ctx.watch(page);
        await page.goto(`http://127.0.0.1:${server.address().port}/`);
        text = await page.waitFor(`!document.getElementById('message').hidden && document.getElementById('message-text').textContent`, 20000, 'the message');
        const shot = await ctx.saveShot('download-failed', await page.screenshot());
        ctx.expect(/could not be downloaded/.test(text), `with the data missing the page should say the download failed; it says "${text}"`, shot);
      } finally {
        await stopServer(server);
        fs.rmSync(partial, { recursive: true, force: true });
      }
    },
  },
];
