// Runs before the game's main(), beside storage.js: the game's files into the asset folder
// /assets. The page (shell.js) fetches them as two packs (tools/web/pack.mjs): the title's files,
// which the game starts on, and the rest, written in when it arrives, while the title runs. Until
// then the host holds the player's touches (Module.quorrinFilesPending) and the page shows how
// much is still to come. A game opened at once from the address (?start=) waits for both.

// Writes one pack's files below /assets.
function quorrinUnpack(buffer) {
  var bytes = new Uint8Array(buffer);
  var magic = String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
  if (bytes.length < 8 || magic !== 'QPK1') throw new Error('not a pack of the game\'s files');
  var length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24);
  var index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + length)));
  var at = 8 + length;
  index.forEach(function(file) {
    if (at + file.size > bytes.length) throw new Error('the pack ends inside ' + file.path);
    var full = '/assets/' + file.path;
    FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
    // The file keeps its part of the pack instead of a copy: the unpacking copies nothing, and
    // the pack leaves no megabytes of garbage for the browser to collect during play.
    FS.writeFile(full, bytes.subarray(at, at + file.size), {canOwn: true});
    at += file.size;
  });
}

Module.quorrinRestUnpacked = false;

// 1 while the rest of the files is still to come (the host holds the touches).
Module.quorrinFilesPending = function() {
  var downloads = typeof window !== 'undefined' ? window.quorrinDownloads : null;
  return downloads && downloads.rest && !Module.quorrinRestUnpacked ? 1 : 0;
};

Module.preRun = [].concat(Module.preRun || [], [function quorrinUnpackFiles() {
  var downloads = typeof window !== 'undefined' ? window.quorrinDownloads : null;
  if (!downloads) return;
  var unpackRest = function(buffer) {
    quorrinUnpack(buffer);
    Module.quorrinRestUnpacked = true;
  };
  addRunDependency('quorrin-files');
  var first = downloads.startsGame && downloads.rest ? Promise.all([downloads.title, downloads.rest]) : downloads.title.then(function(b) { return [b]; });
  first.then(function(packs) {
    quorrinUnpack(packs[0]);
    if (packs.length > 1) unpackRest(packs[1]);
    removeRunDependency('quorrin-files');
  }).catch(function(err) {
    console.error('quorrin: the game\'s files could not be read (' + (err && err.message || err) + ')');
    if (typeof Module.onAbort === 'function') Module.onAbort(String(err));
  });
  if (!downloads.rest || downloads.startsGame) return;
  // Written in between two frames; then the held touches and the sound device go on.
  downloads.rest.then(function(buffer) {
    try {
      unpackRest(buffer);
    } catch (err) {
      console.error('quorrin: the rest of the game\'s files could not be read (' + err.message + ')');
      if (typeof Module.onAbort === 'function') Module.onAbort(err.message);
      return;
    }
    var tell = function() {
      if (!Module.calledRun || typeof Module._quorrin_files_arrived !== 'function') { setTimeout(tell, 50); return; }
      Module._quorrin_files_arrived();
      if (typeof Module.quorrinOpenSound === 'function') Module.quorrinOpenSound();
    };
    tell();
  }, function() {});
}]);
