// The page of the browser build: lays the canvas out, loads the game's .wasm and its asset
// pack with a progress bar, keeps the writable folder in IndexedDB, answers the host's
// placeholder card, counts frames, and registers the service worker that makes it play offline.
'use strict';

// Canvas pixels = CSS pixels x devicePixelRatio, the ratio capped, and the canvas at most twice
// the design's pixels: every frame is composed on one thread, and a phone's 3x screen would
// cost four times the work of the design size for little to see.
const MAX_PIXEL_RATIO = 2;
const MAX_CANVAS_PIXELS = 2 * 768 * 1024;
// The shape of the portrait box in a landscape viewport: the game's tall layout.
const PORTRAIT_WIDTH = 3, PORTRAIT_HEIGHT = 4;
const WRITABLE = '/data';
const ASSETS = '/assets';
const AD_CARD_SECONDS = 5;
const FPS_WINDOW_MS = 1000;

const canvas = document.getElementById('canvas');
const params = new URLSearchParams(location.search);

// The canvas box in CSS pixels: the whole viewport when it is portrait, else the largest
// portrait box of the game's shape, centred.
function canvasBox() {
  const vw = window.innerWidth, vh = window.innerHeight;
  if (vh >= vw) return { left: 0, top: 0, width: vw, height: vh };
  let height = vh, width = Math.floor(vh * PORTRAIT_WIDTH / PORTRAIT_HEIGHT);
  if (width > vw) {
    width = vw;
    height = Math.floor(vw * PORTRAIT_HEIGHT / PORTRAIT_WIDTH);
  }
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
  presents: [], works: [], ended: false, error: null,
  heapBytes: 0, // the wasm heap's size in bytes: it never shrinks, so the most the game needed
};

function setProgress(done, total, text) {
  document.getElementById('progress').style.width = (total ? 100 * done / total : 0) + '%';
  if (text) document.getElementById('status').textContent = text;
}

// Fetches every file with its progress in one bar.
async function fetchAll(urls) {
  const parts = urls.map(() => ({ loaded: 0, total: 0 }));
  const update = () => {
    const loaded = parts.reduce((s, p) => s + p.loaded, 0);
    const total = parts.reduce((s, p) => s + p.total, 0);
    setProgress(loaded, total, 'Loading… ' + Math.round(loaded / 1048576) + ' of ' +
                Math.max(1, Math.round(total / 1048576)) + ' MB');
  };
  return Promise.all(urls.map(async (url, i) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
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
// written beside its target, then renamed over it), one sync at a time; writes during a sync
// start another; a failed sync is tried again a few times.
const SYNC_RETRIES = 3;
function mountWritable(Module) {
  const FS = Module.FS;
  FS.mkdir(WRITABLE);
  FS.mount(FS.filesystems.IDBFS, {}, WRITABLE);
  Module.addRunDependency('writable');
  FS.syncfs(true, (error) => {
    if (error) console.warn('writable folder: cannot read it back', error);
    Module.removeRunDependency('writable');
  });
  let scheduled = false, syncing = false, again = false, failures = 0;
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

function showAdCard() {
  const card = document.getElementById('card');
  card.hidden = false;
  clearTimeout(showAdCard.timer);
  showAdCard.timer = setTimeout(() => { card.hidden = true; }, AD_CARD_SECONDS * 1000);
}
document.getElementById('card-close').addEventListener('click', () => {
  document.getElementById('card').hidden = true;
});
document.getElementById('again').addEventListener('click', () => location.reload());

function countFrame() {
  const now = performance.now();
  if (stats.firstFrameMs === null) {
    stats.firstFrameMs = now;
    document.getElementById('loading').hidden = true;
  }
  stats.frames++;
  stats.presents.push(now);
  while (stats.presents.length && stats.presents[0] < now - FPS_WINDOW_MS) stats.presents.shift();
  stats.fps = stats.presents.length * 1000 / FPS_WINDOW_MS;
}

function countWork(ms, heapBytes) {
  if (heapBytes) stats.heapBytes = heapBytes;
  stats.works.push(ms);
  if (stats.works.length > 60) stats.works.shift();
  stats.frameWorkMs = stats.works.reduce((s, w) => s + w, 0) / stats.works.length;
}

function gameArguments(size) {
  const args = ['--size', size[0] + 'x' + size[1], '--assets', ASSETS, '--writable', WRITABLE];
  const ratio = params.get('ad-ratio');
  if (ratio !== null && /^\d*\.?\d+$/.test(ratio)) args.push('--ad-ratio', ratio);
  const seed = params.get('seed');
  if (seed !== null && /^\d{1,10}$/.test(seed)) args.push('--seed', seed);
  return args;
}

async function start() {
  const box = layout();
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
    showFullScreenAd: showAdCard,
    onFramePresented: countFrame,
    onFrameWork: countWork,
    onGameEnded: () => {
      stats.ended = true;
      document.getElementById('ended').hidden = false;
    },
    onAbort: (what) => { stats.error = String(what); },
  };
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
