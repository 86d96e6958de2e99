// A small DevTools-protocol driver for headless Chromium, with nothing but node 20
// (run node with --experimental-websocket): start a browser with a fresh profile, open pages,
// evaluate script, touch, take screenshots, close everything again.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The browser: $CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error('no Chromium found: install the chromium package or set $CHROMIUM');
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts Chromium and connects to it. options.flags adds command-line flags.
export async function launch(options = {}) {
  if (typeof WebSocket !== 'function') throw new Error('node needs --experimental-websocket for the DevTools connection');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrin-chromium-'));
  const flags = [
    '--headless', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    '--disable-features=Translate,MediaRouter,OptimizationHints',
    '--use-fake-ui-for-media-stream', '--mute-audio',
    `--user-data-dir=${profile}`, '--remote-debugging-port=0', '--window-size=360,640',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ...(options.flags || []),
    'about:blank',
  ];
  const child = spawn(findChromium(), flags, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  const endpoint = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Chromium did not open its DevTools port in 20 s:\n' + stderr.slice(-2000))), 20000);
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(stderr);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`Chromium exited (${code}) before it opened its DevTools port:\n${stderr.slice(-2000)}`)); });
  });
  child.stderr.removeAllListeners('data');
  child.stderr.resume();
  const browser = new Browser(child, profile);
  await browser.connect(endpoint);
  return browser;
}

export class Browser {
  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
  }

  connect(endpoint) {
    return new Promise((resolve, reject) => {
      this.ws = new WebSocket(endpoint);
      this.ws.onopen = () => resolve();
      this.ws.onerror = (e) => reject(new Error('DevTools connection failed: ' + (e.message || 'error')));
      this.ws.onmessage = (event) => this.receive(JSON.parse(event.data));
      this.ws.onclose = () => {
        for (const { reject: fail, method } of this.pending.values()) fail(new Error(`browser connection closed during ${method}`));
        this.pending.clear();
      };
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}${message.error.data ? ' (' + message.error.data + ')' : ''}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  // One protocol command; sessionId addresses a page.
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify(message));
    });
  }

  // Calls fn(params) for every event of that method (and session); returns the remover.
  on(method, fn, sessionId = undefined) {
    const listener = (m) => { if (m.method === method && (!sessionId || m.sessionId === sessionId)) fn(m.params); };
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // A new tab, attached; options.width/height/dpr emulate a phone's screen; options.url opens
  // the tab on that address (with nothing before it in its history).
  async newPage(options = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: options.url || 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    if (options.width) await page.emulate(options);
    return page;
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    const exited = this.child.exitCode !== null ? Promise.resolve() : new Promise((resolve) => this.child.once('exit', resolve));
    try {
      await Promise.race([this.send('Browser.close'), sleep(3000)]);
    } catch {}
    try { this.ws.close(); } catch {}
    await Promise.race([exited, sleep(5000)]);
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGKILL');
      await Promise.race([exited, sleep(3000)]);
    }
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }
}

export class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];
    browser.on('Runtime.consoleAPICalled', (p) => {
      this.console.push(p.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' '));
    }, sessionId);
    browser.on('Runtime.exceptionThrown', (p) => {
      const d = p.exceptionDetails;
      this.console.push('exception: ' + ((d.exception && d.exception.description) || d.text));
    }, sessionId);
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // A phone-sized screen with touch: width x height CSS pixels at device pixel ratio dpr.
  async emulate({ width, height, dpr = 1, mobile = true }) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: dpr, mobile });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    this.width = width;
    this.height = height;
    this.dpr = dpr;
  }

  // Navigates and waits for the load event.
  async goto(url, timeoutMs = 20000) {
    const loaded = this.waitEvent('Page.loadEventFired', timeoutMs);
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`navigation to ${url} failed: ${result.errorText}`);
    await loaded;
  }

  async reload(timeoutMs = 20000) {
    const loaded = this.waitEvent('Page.loadEventFired', timeoutMs);
    await this.send('Page.reload', { ignoreCache: false });
    await loaded;
  }

  waitEvent(method, timeoutMs = 20000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { off(); reject(new Error(`no ${method} within ${timeoutMs / 1000} s`)); }, timeoutMs);
      const off = this.browser.on(method, (params) => { clearTimeout(timer); off(); resolve(params); }, this.sessionId);
    });
  }

  // The value of a script expression (promises awaited); a thrown error becomes ours.
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`script failed: ${expression.slice(0, 120)}: ${(d.exception && d.exception.description) || d.text}`);
    }
    return r.result.value;
  }

  // Polls an expression until it is truthy; returns its value.
  async waitFor(expression, timeoutMs = 20000, what = expression) {
    const end = Date.now() + timeoutMs;
    let last;
    while (Date.now() < end) {
      try {
        last = await this.evaluate(expression);
        if (last) return last;
      } catch (err) {
        last = err.message;
      }
      await sleep(50);
    }
    throw new Error(`waited ${timeoutMs / 1000} s for ${what}; last value ${JSON.stringify(last)}`);
  }

  // The page as PNG bytes, in device pixels.
  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // Touch points: [{x, y, id}] in CSS pixels. type: touchStart, touchMove, touchEnd, touchCancel.
  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id ?? 0, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }

  async key(key, code = key, keyCode = 0) {
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
  }

  close() {
    return this.browser.send('Target.closeTarget', { targetId: this.targetId });
  }
}
