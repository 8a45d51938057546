// The page of the browser build: lays the canvas out, loads the game's .wasm and its asset
// pack with a progress bar, keeps the writable folder in IndexedDB, answers the host's
// advertisements and photos, counts frames, and registers the service worker that makes it play
// offline.
'use strict';

// Canvas pixels = CSS pixels x devicePixelRatio, the ratio capped, and the canvas at most twice
// the design's pixels: every frame is composed on one thread, and a phone's 3x screen would
// cost four times the work of the design size for little to see.
const MAX_PIXEL_RATIO = 2;
const MAX_CANVAS_PIXELS = 2 * 768 * 1024;
// The shapes (width : height) the game's tall layout looks right in: from a 9:16 phone, which the
// game's own 0.8 squash is made for, to 3:4, the design's shape, which a landscape viewport gets.
const NARROWEST = [9, 16], WIDEST = [3, 4];
const WRITABLE = '/data';
const ASSETS = '/assets';
const AD_CARD_SECONDS = 5;
const FPS_WINDOW_MS = 1000;

const canvas = document.getElementById('canvas');
const params = new URLSearchParams(location.search);
// ?ads=placeholder: an advertisement call shows a placeholder card (to try the flow with);
// without it the page has no advertisements, and a call is one line of the console.
const PLACEHOLDER_ADS = params.get('ads') === 'placeholder';

// The canvas box in CSS pixels, centred, the bands beside it in the page's colour. At start it
// is the largest box of a shape between the narrowest and the widest that fits the viewport;
// later (a turned phone, a resized window) the largest box of the shape the game started with,
// whose window size is fixed.
let gameShape = null; // [width, height] of the started game's box
function canvasBox() {
  const vw = window.innerWidth, vh = window.innerHeight;
  let width = vw, height = vh;
  const fitShape = ([w, h]) => {
    if (vw * h > vh * w) width = Math.floor(vh * w / h);   // too wide: full height
    else height = Math.floor(vw * h / w);                    // too tall: full width
  };
  if (gameShape) fitShape(gameShape);
  else if (vw * NARROWEST[1] < vh * NARROWEST[0]) fitShape(NARROWEST);
  else if (vw * WIDEST[1] > vh * WIDEST[0]) fitShape(WIDEST);
  return { left: Math.floor((vw - width) / 2), top: Math.floor((vh - height) / 2), width, height };
}

function layout() {
  const box = canvasBox();
  Object.assign(canvas.style, {
    left: box.left + 'px', top: box.top + 'px', width: box.width + 'px', height: box.height + 'px',
  });
  return box;
}

// The game's window size in pixels, chosen once at start (a later resize rescales the canvas).
function pixelSize(box) {
  const asked = /^(\d+)x(\d+)$/.exec(params.get('size') || '');
  if (asked) return [Number(asked[1]), Number(asked[2])];
  let ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
  ratio = Math.min(ratio, Math.sqrt(MAX_CANVAS_PIXELS / Math.max(box.width * box.height, 1)));
  return [Math.max(1, Math.round(box.width * ratio)), Math.max(1, Math.round(box.height * ratio))];
}

// --- start-up ---------------------------------------------------------------------------------

const stats = window.nailspa = {
  loadStart: performance.now(), firstFrameMs: null, frames: 0, fps: 0, frameWorkMs: 0,
  presentedFrame: 0, gameFrame: 0, renderer: null,
  presents: [], works: [], offers: [], ended: false, error: null,
  heapBytes: 0, // the wasm heap's size in bytes: it never shrinks, so the most the game needed
};

function setProgress(done, total, text) {
  document.getElementById('progress').style.width = (total ? 100 * done / total : 0) + '%';
  if (text) document.getElementById('status').textContent = text;
}

// The sizes of the site's files as make web wrote them into the page: the bar knows the whole
// load from the start (a response's Content-Length is its compressed size, and each one comes
// only with its own answer).
function siteSizes() {
  const sizes = new Map();
  const words = (document.querySelector('meta[name="nailspa-sizes"]')?.content || '').split(/\s+/);
  for (let i = 0; i + 1 < words.length; i += 2) sizes.set(words[i], Number(words[i + 1]) || 0);
  return sizes;
}

// Fetches every file with its progress in one bar, which only moves forward. A file whose size
// the page does not know counts its plain Content-Length once its answer comes.
async function fetchAll(urls) {
  const sizes = siteSizes();
  const parts = urls.map((url) => ({ loaded: 0, total: sizes.get(url) || 0 }));
  let shown = 0;
  const update = () => {
    const loaded = parts.reduce((s, p) => s + p.loaded, 0);
    const total = parts.reduce((s, p) => s + Math.max(p.total, p.loaded), 0);
    shown = Math.max(shown, total ? loaded / total : 0);
    setProgress(shown, 1, 'Loading… ' + Math.round(loaded / 1048576) + ' of ' +
                Math.max(1, Math.round(total / 1048576)) + ' MB');
  };
  update();
  return Promise.all(urls.map(async (url, i) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    if (!parts[i].total && !response.headers.get('Content-Encoding'))
      parts[i].total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      parts[i].loaded += value.length;
      update();
    }
    const bytes = new Uint8Array(parts[i].loaded);
    let at = 0;
    for (const c of chunks) { bytes.set(c, at); at += c.length; }
    return bytes.buffer;
  }));
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = resolve;
    s.onerror = () => reject(new Error('cannot load ' + src));
    document.body.appendChild(s);
  });
}

// The writable folder lives in IndexedDB: read in before the game starts, written back after
// each file the game writes. A write's sync starts once the writing call has returned (a file is
// written beside its target, then renamed over it), one sync at a time (the read-in counts as
// one: the files it writes are IndexedDB's already); writes during a sync start another once it
// ends; a failed sync is tried again a few times.
const SYNC_RETRIES = 3;
function mountWritable(Module) {
  const FS = Module.FS;
  FS.mkdir(WRITABLE);
  FS.mount(FS.filesystems.IDBFS, {}, WRITABLE);
  let scheduled = false, syncing = true, again = false, reading = true, failures = 0;
  Module.addRunDependency('writable');
  FS.syncfs(true, (error) => {
    if (error) console.warn('writable folder: cannot read it back', error);
    reading = syncing = false;
    Module.removeRunDependency('writable');
  });
  const run = () => {
    scheduled = false;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (error) => {
      syncing = false;
      failures = error ? failures + 1 : 0;
      if (error && failures > SYNC_RETRIES) {
        console.warn('writable folder: cannot save it', error);
        failures = 0;
      } else if (error) {
        again = true;
      }
      if (again) { again = false; sync(); }
    });
  };
  const sync = () => {
    if (reading) return; // a file the read-in writes (the game starts after it)
    if (scheduled) return;
    scheduled = true;
    setTimeout(run, 0);
  };
  stats.syncs = () => ({ scheduled, syncing });
  const inWritable = (path) => typeof path === 'string' && path.startsWith(WRITABLE + '/');
  const close = FS.close, rename = FS.rename;
  FS.close = function (stream) {
    const written = stream && (stream.flags & 3) !== 0 && inWritable(stream.path);
    const result = close.apply(this, arguments);
    if (written) sync();
    return result;
  };
  FS.rename = function (from, to) {
    const result = rename.apply(this, arguments);
    if (inWritable(to)) sync();
    return result;
  };
  Module.onFileWritten = (path) => { if (inWritable(path)) sync(); };
}

function showFullScreenAd() {
  if (!PLACEHOLDER_ADS) {
    console.info('AppActivity: ShowFullScreenAd (no advertisements in this page)');
    return;
  }
  const card = document.getElementById('card');
  card.hidden = false;
  clearTimeout(showFullScreenAd.timer);
  showFullScreenAd.timer = setTimeout(() => { card.hidden = true; }, AD_CARD_SECONDS * 1000);
}
// A saved picture for the player: the share sheet where the browser shares files (a phone's
// "save to photos", messages, ...), else a download of that name. Closing the sheet is an answer
// too; a share the browser refuses (no recent touch) falls back to the download.
async function offerPicture(name, bytes, type) {
  const file = new File([bytes], name, { type });
  let shareable = false;
  try { shareable = !!navigator.canShare?.({ files: [file] }); } catch { /* no sharing */ }
  if (shareable) {
    try {
      await navigator.share({ files: [file], title: 'Nail Spa' });
      stats.offers.push({ name, via: 'share' });
      return;
    } catch (e) {
      if (e.name === 'AbortError') {
        stats.offers.push({ name, via: 'share' });
        return;
      }
      console.info(`photo: no share (${e.name}), offered as a download`);
    }
  }
  const url = URL.createObjectURL(file);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  stats.offers.push({ name, via: 'download' });
}

document.getElementById('card-close').addEventListener('click', () => {
  document.getElementById('card').hidden = true;
});
document.getElementById('again').addEventListener('click', () => location.reload());

// A frame on the canvas: `frame` is the number of the game frame it shows, `renderer` what drew
// it ('gpu': WebGL2; 'software': the compositor's pixels).
function countFrame(frame, renderer) {
  const now = performance.now();
  stats.presentedFrame = frame;
  stats.renderer = renderer;
  if (stats.firstFrameMs === null) {
    stats.firstFrameMs = now;
    document.getElementById('loading').hidden = true;
  }
  stats.frames++;
  stats.presents.push(now);
  while (stats.presents.length && stats.presents[0] < now - FPS_WINDOW_MS) stats.presents.shift();
  stats.fps = stats.presents.length * 1000 / FPS_WINDOW_MS;
}

// One animation frame's work: its milliseconds, the game frames it played, the last one's
// number and the wasm heap's size then.
function countWork(ms, played, frame, heapBytes) {
  stats.gameFrame = frame;
  if (heapBytes) stats.heapBytes = heapBytes;
  stats.works.push(ms);
  if (stats.works.length > 60) stats.works.shift();
  stats.frameWorkMs = stats.works.reduce((s, w) => s + w, 0) / stats.works.length;
}

function gameArguments(size) {
  // The console is the page's log: the game's debug lines and the host's calls go there too.
  const args = ['--size', size[0] + 'x' + size[1], '--assets', ASSETS, '--writable', WRITABLE,
                '--log'];
  // A banner takes at most half the screen: the runner refuses other ratios.
  const ratio = params.get('ad-ratio');
  if (ratio !== null) {
    if (/^\d*\.?\d+$/.test(ratio) && Number(ratio) >= 0.5 && Number(ratio) <= 1) {
      args.push('--ad-ratio', ratio);
    } else {
      console.warn('ad-ratio=' + ratio + ' ignored: a number from 0.5 to 1');
    }
  }
  // ?renderer=software: the compositor's pixels instead of WebGL2 (which falls back to them
  // by itself where there is no WebGL2, or while its context is lost).
  if (params.get('renderer') === 'software') args.push('--renderer', 'software');
  const seed = params.get('seed');
  if (seed !== null && /^\d{1,10}$/.test(seed)) args.push('--seed', seed);
  return args;
}

async function start() {
  const box = layout();
  gameShape = [box.width, box.height];
  window.addEventListener('resize', layout);
  const size = pixelSize(box);
  stats.pixels = size;
  canvas.width = size[0];
  canvas.height = size[1];
  const [wasm, pack] = await fetchAll(['nailspa.wasm', 'assets.data']);
  setProgress(1, 1, 'Starting…');
  const Module = window.Module = {
    canvas,
    arguments: gameArguments(size),
    wasmBinary: wasm,
    getPreloadedPackage: () => pack,
    preRun: [() => mountWritable(Module)],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: () => {},
    showFullScreenAd,
    offerPicture,
    // ?step: the game plays no frames of its own; nailspa.step(n) plays n in the next animation
    // frame, showing the last (the same frames every time, for tests and pictures).
    heldFrames: params.has('step') ? 0 : null,
    onFramePresented: countFrame,
    onFrameWork: countWork,
    onGameEnded: () => {
      stats.ended = true;
      document.getElementById('ended').hidden = false;
    },
    onAbort: (what) => { stats.error = String(what); },
  };
  stats.step = (frames) => { Module.nsWindow.held += frames; };
  await loadScript('assets.js');
  await loadScript('nailspa.js');
}

start().catch((error) => {
  stats.error = String(error);
  setProgress(0, 1, 'Cannot start: ' + error.message);
});

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline play:', e));
}
