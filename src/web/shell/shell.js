// The page around the game: loading screen and its progress bar, the plain messages for a
// browser without WebAssembly or a failed download, the back gesture as the game's back key, leaving the page when the game asks, and the service worker that lets it play
// offline. The game itself (quorrin.js) draws everything once its first frame is shown.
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

  // ---- Progress ----------------------------------------------------------------------------

  // The packed data reports its bytes through setStatus ("Downloading data... (12/345)"); the
  // run dependencies (code, data, file system) count down through monitorRunDependencies. The
  // bar gives the data most of its length and never moves back.
  var dataFraction = 0, depsTotal = 0, depsLeft = 0;

  function showProgress() {
    var deps = depsTotal ? (depsTotal - depsLeft) / depsTotal : 0;
    var p = Math.min(1, 0.8 * dataFraction + 0.2 * deps);
    if (p < page.progress) return;
    page.progress = p;
    barFill.style.width = (p * 100).toFixed(1) + '%';
    bar.setAttribute('aria-valuenow', String(Math.round(p * 100)));
  }

  function setStatus(text) {
    if (!text) return;
    var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (m && +m[2] > 0) {
      dataFraction = Math.min(1, +m[1] / +m[2]);
      statusLine.textContent = 'Loading… ' + Math.round(dataFraction * 100) + '%';
    } else if (/^Running/.test(text)) {
      dataFraction = 1;
      statusLine.textContent = 'Starting…';
    }
    showProgress();
  }

  function monitorRunDependencies(left) {
    depsTotal = Math.max(depsTotal, left);
    depsLeft = left;
    showProgress();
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

  // The page keeps one history entry of its own above the one it was opened on, so the phone's
  // back gesture lands on our own page (popstate) instead of leaving; each back hands the game
  // its back key and puts the entry back. A reload finds itself on that entry already.
  function pushGameEntry() {
    history.pushState({ quorrin: 'game' }, '', location.href);
  }

  if (!history.state || history.state.quorrin !== 'game') {
    if (!history.state || history.state.quorrin !== 'base') history.replaceState({ quorrin: 'base' }, '', location.href);
    pushGameEntry();
  }

  function backKey() {
    if (page.leaving) return;
    var back = window.Module && Module.calledRun && Module._quorrin_back;
    if (typeof back !== 'function') return;   // not running yet: nothing to go back from
    page.backs++;
    back();
  }

  window.addEventListener('popstate', function () {
    if (page.leaving) return;
    backKey();
    pushGameEntry();
  });

  // Escape and Backspace reach the game as keys through its own keyboard input, which makes
  // them the back key; the page leaves them alone so the game sees each press once.

  // The game asked to leave: an installed app closes its window; a tab goes back past our two
  // entries to the page before. Where there is none, the page says the game has ended.
  function leave() {
    if (page.leaving) return;
    page.leaving = true;
    var standalone = window.matchMedia('(display-mode: standalone)').matches || navigator.standalone === true;
    if (standalone) window.close();
    var depth = history.state && history.state.quorrin === 'game' ? 2 : 1;
    history.go(-depth);
    setTimeout(function () {
      window.close();
      showMessage('Quorrin has ended.', 'Play again', location.pathname + location.search);
    }, 600);
  }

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
    setStatus: setStatus,
    monitorRunDependencies: monitorRunDependencies,
    onAbort: function (what) {
      if (page.firstFrameAt === null) failLoading(DOWNLOAD_FAILED);
      else showMessage('Quorrin stopped with an error (' + what + ').', 'Start again', location.href);
    },
    onFirstFrame: function () {
      if (page.firstFrameAt !== null) return;
      page.firstFrameAt = performance.now();
      page.progress = 1;
      barFill.style.width = '100%';
      loading.classList.add('leaving');
      setTimeout(function () { loading.hidden = true; }, 350);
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

  var script = document.createElement('script');
  script.src = 'quorrin.js';
  script.async = true;
  script.onerror = function () { failLoading(DOWNLOAD_FAILED); };
  document.body.appendChild(script);

  // ---- Offline -------------------------------------------------------------------------------

  // The service worker keeps every file of the page; it needs a secure context (https or
  // localhost), so over a plain LAN address the game plays but neither installs nor works offline.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (err) {
        console.log('quorrin: offline play unavailable (' + err.message + ')');
      });
    });
  }
})();
