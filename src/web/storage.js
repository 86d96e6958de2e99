// Runs before the game's main(). The settings folder /data is mounted on IndexedDB and read
// into memory first, so the store opens on the player's saved progress. Where IndexedDB is
// refused (a private window, storage switched off) the folder stays in memory: the game plays
// on, and one console line says the progress will not be kept.
//
// Also here: writing the folder back after each change (Module.quorrinSyncStore, coalesced so
// that at most one write runs and at most one waits), asking for persistent storage at the
// first write, and opening the sound device at the
// first gesture (browsers start audio only from a touch, a click or a key).
var Module = typeof Module !== 'undefined' ? Module : {};

Module.quorrinStorage = {persistent: false, syncing: false, again: false, keepAsked: false, kept: null, writes: 0};

// SDL and the host name the canvas "#canvas"; the page's canvas is <canvas id="game">.
Module.preRun = [].concat(Module.preRun || [], [function quorrinFindCanvas() {
  if (!Module.canvas) Module.canvas = document.getElementById('game') || document.getElementById('canvas');
  specialHTMLTargets['#canvas'] = Module.canvas;
}]);

Module.preRun = [].concat(Module.preRun || [], [function quorrinMountStore() {
  var storage = Module.quorrinStorage;
  FS.mkdir('/data');
  var refused = function(why) {
    storage.persistent = false;
    try { FS.unmount('/data'); } catch (e) {}
    console.log('quorrin: progress is kept for this visit only (' + why + ')');
  };
  var hasIndexedDB = false;
  try { hasIndexedDB = typeof indexedDB !== 'undefined' && indexedDB !== null; } catch (e) {}
  if (!hasIndexedDB) { refused('no IndexedDB'); return; }
  try {
    FS.mount(IDBFS, {}, '/data');
  } catch (e) {
    refused(String(e));
    return;
  }
  addRunDependency('quorrin-store');
  FS.syncfs(true, function(err) {
    if (err) refused(err.message || String(err));
    else storage.persistent = true;
    removeRunDependency('quorrin-store');
  });
}]);

// Writes /data to IndexedDB once the running frame is over; requests until then share that
// write, and a request while a write runs is kept for one more write after it.
Module.quorrinSyncStore = function() {
  var storage = Module.quorrinStorage;
  if (!storage.persistent) return;
  quorrinAskToKeep();
  if (storage.scheduled) return;
  if (storage.syncing) { storage.again = true; return; }
  storage.scheduled = true;
  setTimeout(function() { storage.scheduled = false; quorrinWriteStore(); }, 0);
};

// A browser may clear a site's storage when space runs low unless the site was granted
// persistent storage: the page asks once, when the player's progress is first saved (before,
// there is nothing to lose). storage.kept says what the browser answered (null until then).
function quorrinAskToKeep() {
  var storage = Module.quorrinStorage;
  if (storage.keepAsked) return;
  storage.keepAsked = true;
  storage.kept = null;
  var browserStorage = typeof navigator !== 'undefined' ? navigator.storage : null;
  if (!browserStorage || typeof browserStorage.persist !== 'function') {
    storage.kept = false;
    return;
  }
  var already = typeof browserStorage.persisted === 'function' ? browserStorage.persisted() : Promise.resolve(false);
  already.then(function(persisted) { return persisted || browserStorage.persist(); }).then(function(granted) {
    storage.kept = !!granted;
    if (!granted) console.log('quorrin: the browser did not grant persistent storage; it may clear the progress when space runs low');
  }, function(err) {
    storage.kept = false;
    console.log('quorrin: persistent storage could not be asked for (' + (err && err.message || err) + ')');
  });
}

// Calls done once every write asked for so far has reached IndexedDB (the page may be left then).
Module.quorrinWhenStored = function(done) {
  var storage = Module.quorrinStorage;
  if (!storage.syncing && !storage.scheduled && !storage.again) { done(); return; }
  (storage.waiting = storage.waiting || []).push(done);
};

function quorrinStoreSettled() {
  var storage = Module.quorrinStorage;
  var waiting = storage.waiting || [];
  storage.waiting = [];
  waiting.forEach(function(done) { done(); });
}

function quorrinWriteStore() {
  var storage = Module.quorrinStorage;
  storage.syncing = true;
  storage.writes++;
  FS.syncfs(false, function(err) {
    storage.syncing = false;
    if (err && !storage.reported) {
      storage.reported = true;
      console.log('quorrin: progress could not be saved (' + (err.message || err) + ')');
    }
    if (storage.again) { storage.again = false; Module.quorrinSyncStore(); }
    else quorrinStoreSettled();
  });
}

// The sound device opens in the handler of the player's first touch, click or key (browsers
// start audio only there); what was due (the title's music) starts then. Until the game runs,
// a gesture changes nothing and the next one is awaited. While the rest of the game's files is
// still coming (packs.js) the device waits for them, so that every sound is there to be loaded:
// it opens as they arrive, and a browser that keeps that sound suspended starts it at the next
// gesture.
(function() {
  var events = ['pointerup', 'touchend', 'mousedown', 'keydown'];
  var gestured = false;
  var stopListening = function() {
    events.forEach(function(e) { document.removeEventListener(e, onGesture, true); });
  };
  Module.quorrinOpenSound = function() {
    if (!gestured || !Module.calledRun || typeof Module._quorrin_unlock_audio !== 'function') return;
    if (typeof Module.quorrinFilesPending === 'function' && Module.quorrinFilesPending()) return;
    var opened = Module._quorrin_unlock_audio();
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') {
      ctx.resume().then(function() { if (ctx.state === 'running') stopListening(); }, function() {});
      return;
    }
    if (opened || !ctx) stopListening();
  };
  var onGesture = function() {
    if (!Module.calledRun) return;
    gestured = true;
    Module.quorrinOpenSound();
  };
  if (typeof document !== 'undefined')
    events.forEach(function(e) { document.addEventListener(e, onGesture, true); });
})();
