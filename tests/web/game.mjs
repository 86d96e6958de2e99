// What the browser tests know of the game: where things are on its 720 x 1280 design canvas
// (y up), how a design point lands in the page (the no-border rule), and how to read the
// game's own state through its exports (frames, audio log, settings store).

import { sleep } from './cdp.mjs';
import { decodePng, meanColour } from '../../tools/web/png.mjs';

export const DESIGN = { width: 720, height: 1280 };

// Design points of the buttons the tests press, on a 9:16 screen.
export const AT = {
  titlePlay: { x: 360, y: 870 },
  titleAdventure: { x: 360, y: 755 },
  titleOptions: { x: 360, y: 525 },
  modeClassic: { x: 220, y: 765 },
  helpClose: { x: 670, y: 1205 },
  exitYes: { x: 500, y: 540 },
  left: { x: 100, y: 90 },
  right: { x: 270, y: 90 },
  rotate: { x: 440, y: 90 },
  down: { x: 610, y: 90 },
  drop: { x: 610, y: 250 },
  // The options board (600 x 760) is centred: its own point (x, y) is (60 + x, 260 + y).
  optionMusicRow: { x: 60 + 267, y: 260 + 576 },
  optionForecastRow: { x: 60 + 267, y: 260 + 212 },
  optionClose: { x: 60 + 550, y: 260 + 710 },
  optionRotateTick: { x: 60 + 480, y: 260 + 300 },
  optionForecastTick: { x: 60 + 480, y: 260 + 209 },
};

// The well: columns 0..9 at x 73 + 44 c, rows at y 223 + 44 r (cell centres).
export const CELL = 44;

// The no-border rule: one scale, the larger of the two ratios, the canvas centred.
export function designToCss(point, width, height) {
  const s = Math.max(width / DESIGN.width, height / DESIGN.height);
  const ox = (width - DESIGN.width * s) / 2, oy = (height - DESIGN.height * s) / 2;
  return { x: ox + point.x * s, y: oy + (DESIGN.height - point.y) * s, scale: s };
}

// The game running in a page: waits, touches and reads through the exports.
export class Game {
  constructor(page) {
    this.page = page;
  }

  css(point) {
    return designToCss(point, this.page.width, this.page.height);
  }

  // Waits for the first title frame.
  async waitFirstFrame(timeoutMs = 30000) {
    await this.page.waitFor('window.quorrinPage && quorrinPage.firstFrameAt !== null', timeoutMs, 'the first title frame (Module.onFirstFrame)');
  }

  frames() {
    return this.page.evaluate('Module._quorrin_frames()');
  }

  // Waits until the game has drawn n more frames (game time, not the clock).
  async waitFrames(n, timeoutMs = 20000) {
    const start = await this.frames();
    await this.page.waitFor(`Module._quorrin_frames() >= ${start + n}`, timeoutMs, `${n} frames after frame ${start}`);
  }

  // How the view lays the game out (the page's quorrin_view_layout): frame and insets in
  // backing pixels, scale, canvas origin, visible and safe rectangles and the boxes of the
  // running scene's texts, buttons and pictures in design points ([left, bottom, right, top]).
  async layout() {
    return JSON.parse(await this.page.evaluate('UTF8ToString(Module._quorrin_view_layout())'));
  }

  // A design point in CSS pixels by the view's own mapping (the canvas fills the viewport).
  cssOf(layout, point) {
    const k = this.page.width / layout.frame[0];
    return {
      x: (layout.origin[0] + point.x * layout.scale) * k,
      y: (layout.origin[1] + (DESIGN.height - point.y) * layout.scale) * k,
      scale: layout.scale * k,
    };
  }

  // A tap at a CSS point (as tap() does for a design point).
  async tapCss(p, { id = 1, settle = true } = {}) {
    await this.page.touch('touchStart', [{ x: p.x, y: p.y, id }]);
    await this.waitFrames(2);
    await this.page.touch('touchEnd', []);
    if (settle) await this.waitFrames(2);
  }

  // The audio engine's request log, one request a line.
  async audioLog() {
    const text = await this.page.evaluate(`(() => {
      const p = Module._quorrin_audio_log();
      if (typeof Module.UTF8ToString === 'function') return Module.UTF8ToString(p);
      const heap = Module.HEAPU8; let end = p; while (heap[end]) end++;
      return new TextDecoder().decode(heap.subarray(p, end));
    })()`);
    return text.split('\n').filter(Boolean);
  }

  // Waits for a log line matching re among the lines after the first `from`; returns its index.
  async waitLog(re, from = 0, timeoutMs = 20000) {
    const end = Date.now() + timeoutMs;
    let lines = [];
    while (Date.now() < end) {
      lines = await this.audioLog();
      for (let i = from; i < lines.length; i++) if (re.test(lines[i])) return i;
      await sleep(50);
    }
    throw new Error(`expected an audio request matching ${re} after line ${from}; the log ends with:\n  ${lines.slice(-12).join('\n  ')}`);
  }

  // An integer of the settings store (booleans read as 0 or 1).
  storeInt(key, fallback = 0) {
    return this.page.evaluate(`Module.ccall('quorrin_store_int', 'number', ['string', 'number'], [${JSON.stringify(key)}, ${fallback}])`);
  }

  // A tap at a design point: the finger stays down for two frames, and two more frames run
  // after it lifts unless the tap ends the game (settle false).
  async tap(point, { id = 1, settle = true } = {}) {
    const p = this.css(point);
    await this.page.touch('touchStart', [{ x: p.x, y: p.y, id }]);
    await this.waitFrames(2);
    await this.page.touch('touchEnd', []);
    if (settle) await this.waitFrames(2);
  }

  // The page's screenshot, decoded.
  async picture() {
    const bytes = await this.page.screenshot();
    return { bytes, picture: decodePng(bytes) };
  }

  // Mean colour of a design rectangle (centre, size in design points) in a screenshot.
  colourAt(picture, centre, w, h) {
    const c = this.css(centre);
    const k = c.scale * this.page.dpr;
    return meanColour(picture, c.x * this.page.dpr - (w * k) / 2, c.y * this.page.dpr - (h * k) / 2, w * k, h * k);
  }
}

export function colourDistance(a, b) {
  if (!a || !b) return Infinity;
  return Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2]));
}

export const rgb = (c) => (c ? `(${c.map((v) => Math.round(v)).join(', ')})` : 'nothing opaque');
