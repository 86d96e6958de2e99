// The page around the game: loading screen and its progress bar, the plain messages for a
// browser without WebAssembly or a failed download, the back gesture as the game's back key,
// leaving the page when the game asks, the page asking to hold a phone upright, and the service
// worker that lets it play offline. The game itself (quorrin.js) draws everything once its first frame is shown.
'use strict';

(function () {
  var canvas = document.getElementById('game');
  var loading = document.getElementById('loading');
  var barFill = document.getElementById('bar-fill');
  var bar = document.getElementById('bar');
  var statusLine = document.getElementById('status');

  // What the page has seen, for anyone who wants to know (the browser tests read it).
  var page = window.quorrinPage = {
    started: performance.now(),
    firstFrameAt: null,      // ms since navigation when the first title frame was shown
    progress: 0,             // 0..1, as shown on the bar
    backs: 0,                // back keys handed to the game
    failed: null,            // the message shown when loading failed
    leaving: false,
    restArrived: false,      // every file of the game is in
    turned: false,           // the page asks to turn the phone upright
  };

  // ---- Messages ----------------------------------------------------------------------------

  // Replaces whatever is shown by a plain message (text, then an optional link).
  function showMessage(text, linkText, linkHref) {
    var box = document.getElementById('message');
    var line = document.getElementById('message-text');
    line.textContent = text;
    if (linkText) {
      line.appendChild(document.createElement('br'));
      line.appendChild(document.createElement('br'));
      var a = document.createElement('a');
      a.textContent = linkText;
      a.href = linkHref;
      line.appendChild(a);
    }
    loading.hidden = true;
    box.hidden = false;
  }

  // Loading failed: one message, the first reason wins (later errors follow from it).
  function failLoading(text) {
    if (page.failed || page.firstFrameAt !== null) return;
    page.failed = text;
    console.error('quorrin: ' + text);
    showMessage(text, 'Try again', location.href);
  }

  var NO_WASM = 'This browser cannot run WebAssembly, which Quorrin needs. An up-to-date browser plays it.';
  var DOWNLOAD_FAILED = 'Quorrin could not be downloaded. Check the connection and try again.';

  // ---- Downloads and progress ---------------------------------------------------------------

  // The page fetches the game's files itself, so that the bar counts every byte of them: the
  // code (quorrin.js, quorrin.wasm), the title's files (quorrin.data) and, behind those, the
  // rest (quorrin-rest.data). Their sizes are written in when the page is put together. The
  // game starts on the title's files (src/web/packs.js unpacks them); until the rest is in, the
  // bar stays on screen under the title and the game holds the player's touches. The bar reads
  // 100 % only once everything is in and the game runs.
  var FILE_SIZES = @FILE_SIZES@;
  // What each file weighs on the network, written in beside the sizes: for every FILE_STEP
  // bytes of it, how many bytes have crossed the network up to there. The bar counts those, so
  // that it moves with the download where parts of a file compress very differently.
  var FILE_STEP = @FILE_STEP@, FILE_SENT = @FILE_SENT@;
  var received = {};

  // The network's bytes behind the first `bytes` of a file.
  function sent(name, bytes) {
    var table = FILE_SENT[name], size = FILE_SIZES[name] || 0;
    if (!table || !table.length || !size) return bytes;
    var k = Math.min(table.length - 1, Math.floor(bytes / FILE_STEP));
    var from = k ? table[k - 1] : 0, span = Math.min(FILE_STEP, size - k * FILE_STEP);
    return from + (table[k] - from) * Math.min(1, (bytes - k * FILE_STEP) / span);
  }
  var restBar = document.getElementById('rest');
  var restFill = document.getElementById('rest-fill');
  var restText = document.getElementById('rest-text');

  function totalBytes() {
    var n = 0;
    for (var name in FILE_SIZES) n += sent(name, FILE_SIZES[name]);
    return n;
  }

  function count(name, bytes) {
    received[name] = Math.min(FILE_SIZES[name] || 0, (received[name] || 0) + bytes);
    showProgress();
  }

  function everythingIn() {
    for (var name in FILE_SIZES) if ((received[name] || 0) < FILE_SIZES[name]) return false;
    return true;
  }

  function showProgress() {
    var total = totalBytes(), got = 0;
    for (var name in received) got += sent(name, received[name]);
    var done = page.firstFrameAt !== null && page.restArrived;
    // Everything may be in while the code still compiles: that is not 100 % yet.
    var p = done ? 1 : Math.min(0.99, total ? got / total : 0);
    if (p < page.progress) return;
    page.progress = p;
    var percent = Math.floor(p * 100) + '%';
    barFill.style.width = (p * 100).toFixed(1) + '%';
    bar.setAttribute('aria-valuenow', String(Math.floor(p * 100)));
    restFill.style.width = (p * 100).toFixed(1) + '%';
    statusLine.textContent = page.firstFrameAt === null && everythingNeededIn() ? 'Starting…' : 'Loading… ' + percent;
    restText.textContent = 'Loading… ' + percent;
    if (done) registerWorker();
    if (done && !restBar.hidden) {
      restBar.classList.add('leaving');
      setTimeout(function () { restBar.hidden = true; }, 350);
    }
  }

  // What the game needs to start: the code and the title's files (and the rest for a game
  // opened at once from the address).
  function everythingNeededIn() {
    var names = ['quorrin.js', 'quorrin.wasm', 'quorrin.data'];
    if (startsGame) names.push('quorrin-rest.data');
    return names.every(function (name) { return !(name in FILE_SIZES) || (received[name] || 0) >= FILE_SIZES[name]; });
  }

  // The answer as it comes, with each piece counted; the game reads it as a normal answer.
  function counted(name, response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    var type = response.headers.get('Content-Type') || 'application/octet-stream';
    if (!response.body || typeof ReadableStream !== 'function') {
      return response.arrayBuffer().then(function (bytes) {
        count(name, bytes.byteLength);
        arrived[name].resolve();
        return new Response(bytes, { headers: { 'Content-Type': type } });
      });
    }
    var reader = response.body.getReader(), finished = arrived[name];
    // Read as fast as the bytes come, whether or not anyone reads them yet.
    var stream = new ReadableStream({
      start: function (controller) {
        (function pump() {
          reader.read().then(function (part) {
            if (part.done) { controller.close(); finished.resolve(); return; }
            count(name, part.value.byteLength);
            controller.enqueue(part.value);
            pump();
          }, function (err) { controller.error(err); finished.reject(err); });
        })();
      },
    });
    return new Response(stream, { headers: { 'Content-Type': type } });
  }

  // Settled once a file's last byte is in (or its download failed).
  var arrived = {};
  function download(name) {
    var settle = {};
    arrived[name] = settle;
    settle.promise = new Promise(function (resolve, reject) { settle.resolve = resolve; settle.reject = reject; });
    settle.promise.catch(function () {});
    return fetch(name).then(function (response) { return counted(name, response); });
  }

  // The rest is tried again a few times: a game already on its title should not stop there.
  function downloadRest(triesLeft) {
    return download('quorrin-rest.data').then(function (r) { return r.arrayBuffer(); }).catch(function (err) {
      if (triesLeft <= 0) throw err;
      received['quorrin-rest.data'] = 0;
      return new Promise(function (resolve) { setTimeout(resolve, 2000); }).then(function () { return downloadRest(triesLeft - 1); });
    });
  }

  var startsGame = new URLSearchParams(location.search).has('start');

  function startDownloads() {
    var wasm = download('quorrin.wasm');
    var title = download('quorrin.data').then(function (r) { return r.arrayBuffer(); });
    // Behind the code and the title's files, so as not to slow them down.
    var rest = 'quorrin-rest.data' in FILE_SIZES
      ? Promise.all([wasm.then(function () { return arrived['quorrin.wasm'].promise; }), title]).then(function () { return downloadRest(3); })
      : null;
    [wasm, title].forEach(function (p) { p.catch(function () { failLoading(DOWNLOAD_FAILED); }); });
    if (rest) {
      rest.then(function () {
        page.restArrived = true;
        showProgress();
      }, function () {
        if (page.firstFrameAt === null) failLoading(DOWNLOAD_FAILED);
        else showMessage(DOWNLOAD_FAILED, 'Try again', location.href);
      });
    } else {
      page.restArrived = true;
    }
    return { wasm: wasm, title: title, rest: rest, startsGame: startsGame };
  }

  // The code, compiled as it comes in.
  function instantiateWasm(imports, receive) {
    window.quorrinDownloads.wasm.then(function (response) {
      if (typeof WebAssembly.instantiateStreaming === 'function') return WebAssembly.instantiateStreaming(response, imports);
      return response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
    }).then(function (result) {
      receive(result.instance, result.module);
    }, function (err) {
      console.error('quorrin: the code could not be started (' + err + ')');
      failLoading(DOWNLOAD_FAILED);
    });
    return {};
  }

  // ---- Arguments from the address ------------------------------------------------------------

  // ?seed=N and ?start=MODE mean what the desktop game's --seed and --start mean.
  function argumentsFromQuery() {
    var args = [];
    var query = new URLSearchParams(location.search);
    var seed = query.get('seed');
    if (seed !== null && /^-?\d{1,18}$/.test(seed)) args.push('--seed', seed);
    var start = query.get('start');
    if (start !== null && /^[a-z]+(:\d{1,2}:\d{1,2})?$/.test(start)) args.push('--start', start);
    return args;
  }

  // ---- Back key and leaving ------------------------------------------------------------------

  // The phone's back gesture goes back in the tab's history, and past the page's first entry
  // it leaves the page. So the page keeps a stack of entries of its own above the one it was
  // opened on, each knowing its depth: every back lands on one of them (one popstate each,
  // however far the browser took it), the page hands the game its back key and pushes the
  // entries back at once. Backs that come faster than the page can answer (two at once, or
  // while a frame or a long task holds the page) only go further down the stack; none reaches
  // the page before. A move forward is no back. A reload finds its entries in place.
  var SPARE_ENTRIES = 8;
  var depth = 0;           // the entry the page stands on: 0 is the one it was opened on
  var pendingBacks = 0;    // back presses waiting for the game to run

  function entryDepth(state) {
    return state && state.quorrin === 'game' && typeof state.depth === 'number' ? state.depth : 0;
  }

  function fillEntries() {
    for (var d = depth + 1; d <= SPARE_ENTRIES; d++) history.pushState({ quorrin: 'game', depth: d }, '', location.href);
    depth = SPARE_ENTRIES;
  }

  depth = entryDepth(history.state);
  if (depth === 0) history.replaceState({ quorrin: 'base' }, '', location.href);
  fillEntries();

  // Hands the game every back press it has not had yet; before it runs they wait for it.
  function deliverBacks() {
    var back = window.Module && Module.calledRun && Module._quorrin_back;
    if (typeof back !== 'function') return;
    while (pendingBacks > 0 && !page.leaving) {
      pendingBacks--;
      page.backs++;
      back();
    }
  }

  function onHistoryMove(event) {
    if (page.leaving) return;
    var landed = entryDepth(event.state);
    if (landed < depth) pendingBacks++;
    depth = landed;
    fillEntries();
    deliverBacks();
  }
  window.addEventListener('popstate', onHistoryMove);

  // Escape and Backspace reach the game as keys through its own keyboard input, which makes
  // them the back key; the page leaves them alone so the game sees each press once.

  // The game asked to leave: an installed app closes its window; a tab goes back past our two
  // entries to the page before. Where there is none, the page says the game has ended.
  function leave() {
    if (page.leaving) return;
    page.leaving = true;
    var standalone = window.matchMedia('(display-mode: standalone)').matches || navigator.standalone === true;
    if (standalone) window.close();
    history.go(-(depth + 1));
    setTimeout(function () {
      window.close();
      showMessage('Quorrin has ended.', 'Play again', location.pathname + location.search);
    }, 600);
  }

  // ---- A phone on its side -----------------------------------------------------------------

  // The game is drawn for a phone held upright; turned on its side a phone would show it as a
  // narrow strip. On a device whose main pointer is a finger the page then covers the game with
  // a page asking to turn the phone back, and the game goes to the background as it does when
  // the page is hidden (a game in play pauses). A desktop browser's wide window keeps its strip.
  var upright = document.getElementById('upright');
  var lyingQuery = window.matchMedia('(orientation: landscape) and (pointer: coarse)');
  var toldTurned = null;   // what the game was last told

  function tellTurned() {
    var turned = !upright.hidden;
    var cover = window.Module && Module.calledRun && Module._quorrin_cover;
    if (typeof cover !== 'function' || page.firstFrameAt === null || toldTurned === turned) return;
    toldTurned = turned;
    cover(turned ? 1 : 0);
  }

  function followTurn() {
    var turned = lyingQuery.matches;
    if (upright.hidden === !turned) return;
    upright.hidden = !turned;
    page.turned = turned;
    tellTurned();
  }
  if (lyingQuery.addEventListener) lyingQuery.addEventListener('change', followTurn);
  else if (lyingQuery.addListener) lyingQuery.addListener(followTurn);
  window.addEventListener('resize', followTurn);
  followTurn();

  // ---- Safe area ----------------------------------------------------------------------------

  // The page draws under a notch, rounded corners and a gesture bar (viewport-fit=cover); the
  // game keeps its buttons and texts clear of them. Module.safeAreaInsets holds the insets in
  // CSS pixels, read from the hidden #safe-area element whose padding is env(safe-area-inset-*),
  // again whenever the viewport changes size or turns; the game reads them every frame.
  var safeArea = document.getElementById('safe-area');

  function readSafeArea() {
    if (!safeArea || !window.Module) return;
    var style = getComputedStyle(safeArea);
    var px = function (v) { var n = parseFloat(v); return isFinite(n) && n > 0 ? n : 0; };
    Module.safeAreaInsets = {
      left: px(style.paddingLeft), top: px(style.paddingTop), right: px(style.paddingRight), bottom: px(style.paddingBottom),
    };
  }
  window.addEventListener('resize', readSafeArea);
  window.addEventListener('orientationchange', readSafeArea);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', readSafeArea);

  // ---- Touch, zoom, selection, context menu ------------------------------------------------

  function prevent(e) { if (e.cancelable) e.preventDefault(); }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    canvas.addEventListener(type, prevent, { passive: false });
  });
  document.addEventListener('touchmove', prevent, { passive: false });   // no pull-to-refresh
  document.addEventListener('contextmenu', prevent);                      // no long-press menu
  document.addEventListener('selectstart', prevent);
  document.addEventListener('dblclick', prevent);
  document.addEventListener('gesturestart', prevent);                     // no pinch zoom
  document.addEventListener('wheel', function (e) { if (e.ctrlKey) prevent(e); }, { passive: false });

  // ---- The game ------------------------------------------------------------------------------

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    page.failed = NO_WASM;
    showMessage(NO_WASM);
    return;
  }

  window.Module = {
    canvas: canvas,
    arguments: argumentsFromQuery(),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    instantiateWasm: instantiateWasm,
    onAbort: function (what) {
      if (page.firstFrameAt === null) failLoading(DOWNLOAD_FAILED);
      else showMessage('Quorrin stopped with an error (' + what + ').', 'Start again', location.href);
    },
    onFirstFrame: function () {
      if (page.firstFrameAt !== null) return;
      page.firstFrameAt = performance.now();
      if (!page.restArrived) restBar.hidden = false;
      showProgress();
      loading.classList.add('leaving');
      setTimeout(function () { loading.hidden = true; }, 350);
      deliverBacks();
      tellTurned();
    },
    onExitGame: leave,
  };
  readSafeArea();

  // The packed data's download reports its failure by throwing from a request handler.
  window.addEventListener('error', function (e) {
    if (page.firstFrameAt === null && !(e.target && e.target !== window)) failLoading(DOWNLOAD_FAILED);
  });
  window.addEventListener('unhandledrejection', function () {
    if (page.firstFrameAt === null) failLoading(DOWNLOAD_FAILED);
  });

  window.quorrinDownloads = startDownloads();
  // The browser's audio context is the slowest part of opening the sound (tens of milliseconds
  // on a slow phone): made now, while the page only waits for its files, it costs no frame
  // later. It stays suspended (nothing sounds) until the first touch opens the game's sound,
  // which takes this one instead of making its own.
  setTimeout(function () {
    var Context = window.AudioContext || window.webkitAudioContext;
    var sdl = Module.SDL2 = Module.SDL2 || {};
    if (!Context || sdl.audioContext) return;
    try {
      sdl.audioContext = new Context();
    } catch (err) {
      console.log('quorrin: the sound waits for the first touch (' + (err && err.message || err) + ')');
    }
  }, 0);
  var script = document.createElement('script');
  script.src = 'quorrin.js';
  script.onload = function () { count('quorrin.js', FILE_SIZES['quorrin.js'] || 0); };
  script.async = true;
  script.onerror = function () { failLoading(DOWNLOAD_FAILED); };
  document.body.appendChild(script);

  // ---- Offline -------------------------------------------------------------------------------

  // The service worker keeps every file of the page; it needs a secure context (https or
  // localhost), so over a plain LAN address the game plays but neither installs nor works offline.
  // It is registered once every file is in and the game runs: its own fetching of the files then
  // only revalidates what the browser already holds, instead of downloading them a second time
  // beside the page, on the slow link where that hurts most.
  var workerAsked = false;
  function registerWorker() {
    if (workerAsked || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    workerAsked = true;
    navigator.serviceWorker.register('sw.js').catch(function (err) {
      console.log('quorrin: offline play unavailable (' + err.message + ')');
    });
  }
})();
