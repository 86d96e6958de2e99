// The page's own files around the game (see finish-dist.sh):
//   node tools/web/finish-dist.mjs DIST SHELL_DIR ICON_PNG
// 1. icons/icon-192.png and icons/icon-512.png, scaled from the game's icon (zopflipng makes
//    them smaller where it is installed);
// 2. the theme and background colours, read from the icon's top and bottom;
// 3. index.html and shell.js from the shell (with the sizes of the game's files and what each
//    part of them weighs on the network, for its progress bar), manifest.webmanifest;
// 4. sw.js with the list of every file of DIST and a version hashed from their contents;
// 5. beside each of the game's files its brotli copy (NAME.br, at the highest quality, too
//    slow to make per request), which tools/web/serve.mjs sends where the browser takes brotli.

import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import os from 'node:os';
import zlib from 'node:zlib';
import { promisify } from 'node:util';
import fs from 'node:fs';
import path from 'node:path';
import { decodePng, encodePng, scalePicture, meanColour, hexColour } from './png.mjs';

const GAME_FILES = ['quorrin.js', 'quorrin.wasm', 'quorrin.data'];
const LATER_FILES = ['quorrin-rest.data'];   // fetched behind the others, where there is one
const ICON_SIZES = [192, 512];

function fail(message) {
  console.error('finish-dist: ' + message);
  process.exit(1);
}

// Every file below dir, as '/'-separated paths relative to it, sorted.
function listFiles(dir, prefix = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const rel = prefix ? prefix + '/' + entry.name : entry.name;
    if (entry.isDirectory()) out.push(...listFiles(dir, rel));
    else if (entry.isFile()) out.push(rel);
  }
  return out.sort();
}

// Writes a file only when its bytes change, so a second run leaves the times alone.
function writeIfChanged(file, bytes) {
  if (fs.existsSync(file) && fs.readFileSync(file).equals(Buffer.from(bytes))) return;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
}

// The same picture in fewer bytes, by zopflipng (the same pixels, perhaps in another colour
// type: the browser draws it the same), or as it was where the tool is missing.
function smallerPng(bytes) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'finish-dist-'));
  try {
    const from = path.join(work, 'in.png'), to = path.join(work, 'out.png');
    fs.writeFileSync(from, bytes);
    execFileSync('zopflipng', ['-y', '-m', from, to], { stdio: 'ignore' });
    const out = fs.readFileSync(to);
    let b = null;
    try {
      b = decodePng(out);
    } catch {
      return bytes;      // a kind of PNG our own reader does not check: kept as it was
    }
    const a = decodePng(bytes);
    if (a.width !== b.width || a.height !== b.height || !a.data.equals(b.data)) fail('zopflipng changed the icon\'s pixels');
    return out.length < bytes.length ? out : bytes;
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
    return bytes;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// What the bar counts: for every SENT_STEP bytes of a file, how many bytes brotli makes of it up
// to there (each step compressed on its own, a little more than the whole file makes, but in the
// same proportions). The page's pictures kept uncompressed for brotli (store-png.mjs) fill much
// of a pack and cross the network in a small part of its time.
const SENT_STEP = 128 * 1024;
function sentTable(bytes) {
  const table = [];
  let total = 0;
  for (let at = 0; at < bytes.length; at += SENT_STEP) {
    const part = bytes.subarray(at, Math.min(bytes.length, at + SENT_STEP));
    total += zlib.brotliCompressSync(part, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 9 } }).length;
    table.push(total);
  }
  return table;
}

// Writes NAME.br beside each file that lacks an up-to-date one.
async function writeBrotli(dist, files) {
  const compress = promisify(zlib.brotliCompress);
  await Promise.all(files.map(async (f) => {
    const file = path.join(dist, f), packed = file + '.br';
    if (!fs.existsSync(file)) return;
    if (fs.existsSync(packed) && fs.statSync(packed).mtimeMs >= fs.statSync(file).mtimeMs) return;
    const raw = fs.readFileSync(file);
    const bytes = await compress(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length } });
    fs.writeFileSync(packed, bytes);
  }));
}

async function main() {
  const [dist, shellDir, iconFile] = process.argv.slice(2);
  if (!dist || !shellDir || !iconFile) fail('usage: finish-dist.mjs DIST SHELL_DIR ICON_PNG');
  for (const f of GAME_FILES) if (!fs.existsSync(path.join(dist, f))) fail(`${path.join(dist, f)} is missing: build the game first`);

  let icon;
  try {
    icon = decodePng(fs.readFileSync(iconFile));
  } catch (err) {
    fail(`${iconFile}: ${err.message}`);
  }
  for (const size of ICON_SIZES)
    writeIfChanged(path.join(dist, 'icons', `icon-${size}.png`), smallerPng(encodePng(scalePicture(icon, size, size))));

  // The icon's sky at its top left gives the theme colour, its floor the background.
  const patch = (x, y) => meanColour(icon, icon.width * x, icon.height * y, icon.width * 0.1, icon.height * 0.05);
  const top = patch(0.1, 0.1), bottom = patch(0.45, 0.9);
  if (!top || !bottom) fail(`${iconFile}: the icon has no opaque pixels to take colours from`);
  const theme = hexColour(top), background = hexColour(bottom);

  const html = fs.readFileSync(path.join(shellDir, 'index.html'), 'utf8')
    .replaceAll('@THEME_COLOUR@', theme).replaceAll('@BACKGROUND_COLOUR@', background);
  writeIfChanged(path.join(dist, 'index.html'), html);
  const sizes = {};
  for (const f of [...GAME_FILES, ...LATER_FILES]) if (fs.existsSync(path.join(dist, f))) sizes[f] = fs.statSync(path.join(dist, f)).size;
  const shell = fs.readFileSync(path.join(shellDir, 'shell.js'), 'utf8');
  for (const slot of ['@FILE_SIZES@', '@FILE_STEP@', '@FILE_SENT@'])
    if (!shell.includes(slot)) fail(`${path.join(shellDir, 'shell.js')} has no ${slot} to fill in`);
  const sent = {};
  for (const f of Object.keys(sizes)) sent[f] = sentTable(fs.readFileSync(path.join(dist, f)));
  writeIfChanged(path.join(dist, 'shell.js'), shell.replace('@FILE_SIZES@', JSON.stringify(sizes))
    .replace('@FILE_STEP@', String(SENT_STEP)).replace('@FILE_SENT@', JSON.stringify(sent)));

  const manifest = {
    name: 'Quorrin',
    short_name: 'Quorrin',
    description: 'Steer falling pieces, fill rows and clear the well.',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'portrait',
    theme_color: theme,
    background_color: background,
    icons: ICON_SIZES.map((size) => ({ src: `icons/icon-${size}.png`, sizes: `${size}x${size}`, type: 'image/png', purpose: 'any' })),
  };
  writeIfChanged(path.join(dist, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

  // The version covers every file the worker keeps (names and bytes), and the worker itself.
  const template = fs.readFileSync(path.join(shellDir, 'sw.js'), 'utf8');
  await writeBrotli(dist, [...GAME_FILES, ...LATER_FILES]);
  // The brotli copies are the same files again: the worker keeps the answers, not them.
  const files = listFiles(dist).filter((f) => f !== 'sw.js' && !f.endsWith('.br'));
  const hash = crypto.createHash('sha256');
  for (const f of files) hash.update(f + '\0').update(fs.readFileSync(path.join(dist, f))).update('\0');
  hash.update(template);
  const version = hash.digest('hex').slice(0, 16);
  // The page itself is kept as the address it is opened at (the folder, as the installed app's
  // start_url names it): the browser already holds that answer, where index.html would be a
  // second download of the same bytes.
  const kept = files.map((f) => (f === 'index.html' ? './' : f));
  const worker = template.replace("'@VERSION@'", JSON.stringify(version))
    .replace('@FILES@', JSON.stringify(kept, null, 2).replace(/\n/g, '\n'));
  writeIfChanged(path.join(dist, 'sw.js'), worker);

  console.log(`finish-dist: ${dist}: ${files.length + 1} files, version ${version}, theme ${theme}, background ${background}`);
}

main().catch((err) => fail(err.stack || String(err)));
