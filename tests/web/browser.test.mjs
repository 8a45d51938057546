// The page in headless Chromium (Debian's; puppeteer-core never downloads one; WebGL2 on
// SwiftShader), served by the site's own server: the title by touch, the back key's placeholder
// advertisement card (?ads=placeholder) and exit popup, PLAY, the spa with a tool dragged by one
// finger (pixels under the finger change as in the native shot of that moment), Web Audio
// running with sound in its analyser, touch ids freed by a cancel, a stall caught up with its
// newest frame shown, the spa's next button and a nail into the zoom editor with no card by
// default, its photos kept beside each other and offered as downloads or to the share sheet, a
// hidden page in the background, the browser's back and the game's end, WebGL2 frames against
// the software path's of the same frames and a lost context, no WebGL2 at all, the canvas box
// of a phone, a tablet and a desktop over a slow first load (its progress bar), and a reload
// with the server stopped (the service worker's cache) that still has the files written in the
// first visit (IndexedDB).
// Prints the page's own figures: frames a second, work per frame, first frame.
//
//   node browser.test.mjs --site DIR --native NAILSPA --assets DIR --work DIR [--chromium PATH]
//                         [--query renderer=software]
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng, boxDifference, changeOverlap, comparePixels } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { chromium: '/usr/bin/chromium' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
for (const name of ['site', 'native', 'assets', 'work']) assert.ok(options[name], `--${name} is needed`);

// WebGL2 frames against the software path's of the same game frames: mean and largest channel
// difference allowed.
const GPU_MEAN_LEVELS = 0.5, GPU_MAX_LEVEL = 8;
const FRAMES_A_SECOND = 60;

// The viewport of the timed runs: the game's 768 x 1024 at one canvas pixel per CSS pixel.
const WIDTH = 768, HEIGHT = 1024;
const DESIGN_HEIGHT = 1024;
// Seconds of game time: the title listens 2 s after it appears (4.0 s from the start); the
// spa's listeners come 2 s after the fade into it.
const TITLE_LISTENS = 4.6;
const SPA_LISTENS = 3.4;
const BACK_PAUSE = 0.6;
const EDITOR_OPENS = 2.5;
// Seconds for a photo's frame to fly away, so that the next tap reaches the editor.
const PHOTO_FLIES = 3;
const FIGURE_SECONDS = 3;
const SOAP_MOVES_A_SECOND = 30;
const LOAD_TIMEOUT_MS = 60000;
// How much closer to the native shot the touched box must have come (mean level difference).
const CLOSER_BY = 0.5;
// A pixel changed when a channel moved by more than this; the changed pixels of the page and of
// the native shots must overlap at least this much.
const CHANGE_LEVEL = 48;
const MIN_OVERLAP = 0.5;
// Mean level change of the whole canvas as the title fades into the spa.
const MIN_FADE = 10;

let puppeteer;
let server, address, browser, page;
// --query Q adds Q to every address the test opens (renderer=software: the software path).
const forcedSoftware = /(^|&)renderer=software(&|$)/.test(options.query || '');
const pageUrl = (query = '') => `${address}?${[options.query, query].filter(Boolean).join('&')}`;

const sleep = (seconds) => new Promise((r) => setTimeout(r, seconds * 1000));
// Design units (origin bottom left) to viewport pixels at 768 x 1024.
const view = (x, y) => ({ x, y: DESIGN_HEIGHT - y });

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(here, '../../tools/web/serve.mjs'),
                                           options.site, '--port', '0']);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text) => {
      const m = /at (http:\/\/\S+)/.exec(text);
      if (m) resolve({ child, url: m[1] });
    });
    child.on('exit', (code) => reject(new Error(`the site server stopped (${code})`)));
  });
}
function stopServer() {
  if (!server) return Promise.resolve();
  const child = server.child;
  server = null;
  child.removeAllListeners('exit');
  return new Promise((resolve) => {
    child.on('exit', resolve);
    child.kill('SIGTERM');
  });
}

// The native runner's shots of the same moments, from the same script steps: the PNGs that
// the script's `shot` lines write, decoded, by file name.
function nativeShots(name, lines) {
  const dir = path.join(options.work, 'native', name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const script = path.join(dir, 'moments.script');
  fs.writeFileSync(script, [...lines, ''].join('\n'));
  const r = spawnSync(path.resolve(options.native),
                      ['--headless', '--no-host', '--script', script, '--assets',
                       path.resolve(options.assets), '--writable', path.join(dir, 'writable')],
                      { cwd: dir, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const shots = {};
  for (const line of lines) {
    const m = /^shot (\S+)\.png$/.exec(line);
    if (m) shots[m[1]] = decodePng(fs.readFileSync(path.join(dir, `${m[1]}.png`)));
  }
  return shots;
}
// The cream tube from its panel slot onto the back of each hand (held down at the end).
const creamStrokes = [
  ['down', 201, 144, 0.1], ['move', 196, 265.8, 0.017], ['move', 196, 289.8, 0.017],
  ['move', 196, 313.8, 0.2], ['move', 572, 265.8, 0.017], ['move', 572, 289.8, 0.017],
  ['move', 572, 313.8, 0.2],
];
// Boxes around where the cream lands on each hand (above the nozzle), in viewport pixels.
const creamBoxes = [196, 572].map((x) => ({ x: x - 70, y: 520, w: 140, h: 130 }));

// A screenshot of the page, kept in the work folder under `name` for a look after a failure.
async function screenshot(name) {
  const file = path.join(options.work, `page_${name}.png`);
  await page.screenshot({ type: 'png', path: file });
  return decodePng(fs.readFileSync(file));
}
// Game time is the frames the game played: on a loaded machine it may fall behind the clock.
async function gameSeconds(p = page) {
  return p.evaluate((fps) => window.nailspa.gameFrame / fps, FRAMES_A_SECOND);
}
async function waitGameTime(seconds, p = page) {
  await p.waitForFunction((s, fps) => nailspa.gameFrame / fps >= s, { timeout: LOAD_TIMEOUT_MS },
                          seconds, FRAMES_A_SECOND);
}
async function figures(label) {
  await sleep(FIGURE_SECONDS);
  const f = await page.evaluate(() => ({
    fps: nailspa.fps, work: nailspa.frameWorkMs, renderer: nailspa.renderer,
    heap: nailspa.heapBytes,
  }));
  console.log(`# ${label} (${f.renderer}): ${f.fps.toFixed(0)} fps, ` +
              `${f.work.toFixed(1)} ms of work a frame, wasm heap ${(f.heap / 1048576).toFixed(0)} MB`);
  assert.ok(f.heap > 0, 'the page counts the wasm heap');
  return f;
}

// CDP touches: each one is a finger of its own, and counts as a user gesture.
async function touch(type, points) {
  await page._client().send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id })),
  });
}
async function tap(p) {
  await touch('touchStart', [p]);
  await sleep(0.05);
  await touch('touchEnd', []);
}
async function pressBack() {
  await page.keyboard.press('Escape');
}

async function openPage(url, viewport) {
  const p = await browser.newPage();
  p.on('pageerror', (e) => console.log(`# page error: ${e.message}`));
  p.on('console', (m) => { if (m.type() === 'error') console.log(`# page console: ${m.text()}`); });
  await p.setViewport(viewport);
  const started = Date.now();
  await p.goto(url, { waitUntil: 'load' });
  await p.waitForFunction(() => window.nailspa && (window.nailspa.firstFrameMs !== null ||
                                                   window.nailspa.error),
                          { timeout: LOAD_TIMEOUT_MS });
  const error = await p.evaluate(() => window.nailspa.error);
  assert.equal(error, null, `the page failed: ${error}`);
  return { page: p, firstFrameMs: Date.now() - started };
}

before(async () => {
  if (!fs.existsSync(path.join(options.site, 'index.html')))
    throw new Error(`no site at ${options.site}: build it with make web`);
  if (!fs.existsSync(options.chromium))
    throw new Error(`no Chromium at ${options.chromium}: install Debian's chromium ` +
                    '(tools/install-deps.sh does); this test does not pass without a browser');
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (e) {
    throw new Error(`no puppeteer-core (${e.message}): run npm ci in tests/web (make test does)`);
  }
  fs.mkdirSync(options.work, { recursive: true });
  server = await startServer();
  address = server.url;
  browser = await puppeteer.launch({
    executablePath: options.chromium, headless: true,
    userDataDir: fs.mkdtempSync(path.join(options.work, 'profile-')),
    args: ['--no-sandbox', '--mute-audio', '--disable-gpu', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
});

after(async () => {
  if (browser) await browser.close();
  await stopServer();
});

test('the page plays by touch from the title into the spa', async () => {
  const native = nativeShots('spa', [
    `wait ${TITLE_LISTENS}`, 'key back', `wait ${BACK_PAUSE}`, 'key back', `wait ${BACK_PAUSE}`,
    'shot exitPopup.png', 'tap 274 441', `wait ${BACK_PAUSE}`,
    'tap 377 524', `wait ${SPA_LISTENS}`, 'shot spa.png',
    ...creamStrokes.flatMap(([kind, x, y, wait]) => [`${kind} ${x} ${y}`, `wait ${wait}`]),
    'shot cream.png',
  ]);
  const opened = await openPage(pageUrl('ads=placeholder'), { width: WIDTH, height: HEIGHT,
                                                                deviceScaleFactor: 1,
                                           hasTouch: true, isMobile: true });
  page = opened.page;
  const firstFrame = await page.evaluate(() => nailspa.firstFrameMs - nailspa.loadStart);
  console.log(`# first frame ${(firstFrame / 1000).toFixed(2)} s after the page started ` +
              `(${(opened.firstFrameMs / 1000).toFixed(2)} s after navigation)`);
  assert.deepEqual(await page.evaluate(() => nailspa.pixels), [WIDTH, HEIGHT], 'window pixels');
  assert.equal(await page.evaluate(() => nailspa.renderer), forcedSoftware ? 'software' : 'gpu',
               'the renderer in use');

  await waitGameTime(TITLE_LISTENS);
  await figures('title');

  // Back: first the advertisement card (the page's placeholder, asked for), then the exit popup.
  const beforeBack = await screenshot('title');
  await pressBack();
  await page.waitForSelector('#card:not([hidden])', { timeout: 5000 });
  await page.click('#card-close');
  assert.equal(await page.$eval('#card', (c) => c.hidden), true, 'the card closes');
  await sleep(BACK_PAUSE);
  await pressBack();
  await sleep(BACK_PAUSE);
  const popup = await screenshot('exit_popup');
  const popupBox = { x: 134, y: 405, w: 500, h: 210 };
  const [now, was] = [popup, beforeBack].map((i) => boxDifference(i, native.exitPopup, popupBox));
  console.log(`# exit popup: ${was.toFixed(1)} -> ${now.toFixed(1)} levels from the native shot`);
  assert.ok(now < CLOSER_BY * was, 'the back key opens the exit popup');
  await tap(view(274, 441)); // "No"
  await sleep(BACK_PAUSE);

  // PLAY by touch: the AudioContext resumes on that gesture and its sound reaches the analyser.
  await tap(view(377, 524));
  const audio = await page.waitForFunction(() => {
    const a = Module.nsAudio;
    if (!a || a.ctx.state !== 'running') return false;
    const samples = new Float32Array(a.analyser.fftSize);
    a.analyser.getFloatTimeDomainData(samples);
    const peak = samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
    return peak > 0.001 ? { state: a.ctx.state, peak } : false;
  }, { timeout: 10000, polling: 50 }).then((h) => h.jsonValue());
  console.log(`# audio: ${audio.state}, analyser peak ${audio.peak.toFixed(3)} after the tap`);

  await sleep(SPA_LISTENS);
  // PLAY asks the host for an advertisement: the player closes the placeholder card.
  if (await page.$eval('#card', (c) => !c.hidden)) await page.click('#card-close');
  const spa = await screenshot('spa');
  for (const [kind, x, y, wait] of creamStrokes) {
    await touch(kind === 'down' ? 'touchStart' : 'touchMove', [view(x, y)]);
    await sleep(wait);
  }
  const cream = await screenshot('spa_cream');
  await touch('touchEnd', []);
  // The pixels the drag changed on the page and in the native shots of the same moments are
  // mostly the same ones (sparkles and timing make up the rest).
  for (const box of creamBoxes) {
    const c = changeOverlap(spa, cream, native.spa, native.cream, box, CHANGE_LEVEL);
    console.log(`# cream at x=${box.x + box.w / 2}: ${c.a} pixels changed on the page, ${c.b} ` +
                `natively, overlap ${c.overlap.toFixed(2)}`);
    assert.ok(c.b > 0, 'the native drag changes the pixels under the finger');
    assert.ok(c.overlap >= MIN_OVERLAP, 'the pixels under the finger change as in the native shot');
  }
  await figures('spa');

  // The soap over the hands: lather, and the frame counter while it is worked in.
  await sleep(BACK_PAUSE);
  await touch('touchStart', [view(529, 159.6)]);
  await sleep(0.1);
  const moves = FIGURE_SECONDS * SOAP_MOVES_A_SECOND;
  for (let i = 0; i < moves; ++i) {
    const t = (i / moves) * 4 * Math.PI; // two loops over both hands
    await touch('touchMove', [view(384 + 250 * Math.cos(t), 500 + 150 * Math.sin(t))]);
    await sleep(1 / SOAP_MOVES_A_SECOND);
  }
  const f = await page.evaluate(() => ({ fps: nailspa.fps, work: nailspa.frameWorkMs }));
  await screenshot('spa_lather');
  await touch('touchEnd', []);
  console.log(`# spa with lather (soap moving): ${f.fps.toFixed(0)} fps, ` +
              `${f.work.toFixed(1)} ms of work a frame`);

  // Two fingers at once are two touches of their own (ids 1 and 2; the mouse is 0).
  await sleep(BACK_PAUSE);
  await touch('touchStart', [view(200, 300), view(560, 300)]);
  const fingers = await page.evaluate(() => [...Module.nsWindow.fingers.values()].sort());
  await touch('touchEnd', []);
  assert.deepEqual(fingers, [1, 2], 'each finger its own touch id');
  assert.equal(await page.evaluate(() => Module.nsWindow.fingers.size), 0, 'lifted fingers end');

  // A cancelled finger frees its id as a lifted one does, also where the browser's cancel lists
  // no changed touches: the next finger gets the lowest free id.
  // The second kind leaves the first finger down for the browser: the next touch adds a finger.
  const cancels = [
    ['the browser cancels', () => touch('touchCancel', []), [view(560, 300)]],
    ['a cancel that lists no touches', () => page.evaluate(() => canvas.dispatchEvent(
      new TouchEvent('touchcancel', { changedTouches: [], touches: [], bubbles: true }))),
     [view(200, 300), view(560, 300)]],
  ];
  for (const [label, cancel, next] of cancels) {
    await touch('touchStart', [view(200, 300)]);
    await cancel();
    await touch('touchStart', next);
    const ids = await page.evaluate(() => [...Module.nsWindow.fingers.values()]);
    await touch('touchEnd', []);
    assert.deepEqual(ids, [1], `${label}: the next finger gets the lowest free id`);
  }
});

test('after a stall the next frame on the canvas is the newest the game played', async () => {
  // Each animation frame: the frames it played and whether the one it shows is the last.
  await page.evaluate(() => {
    const work = Module.onFrameWork;
    window.animationFrames = [];
    Module.onFrameWork = (ms, played, frame, heap) => {
      work(ms, played, frame, heap);
      animationFrames.push({ played, frame, shown: nailspa.presentedFrame });
    };
  });
  await sleep(0.2);
  await page.evaluate(() => setTimeout(() => {
    const until = performance.now() + 100;
    while (performance.now() < until) { /* a busy main thread */ }
  }, 0));
  await sleep(0.5);
  const frames = await page.evaluate(() => animationFrames);
  const caughtUp = frames.filter((f) => f.played > 1);
  console.log(`# stall of 100 ms: animation frames that caught up: ${JSON.stringify(caughtUp)}`);
  assert.ok(caughtUp.length > 0, 'the stall is caught up');
  for (const f of frames) assert.equal(f.shown, f.frame, 'the canvas shows the newest frame');
});

test('the spa\'s next button leads to the decoration view, a nail to the zoom editor; its photos', async () => {
  const steps = [`wait ${TITLE_LISTENS}`, 'tap 377 524', `wait ${SPA_LISTENS}`, 'tap 708 898',
                 `wait ${SPA_LISTENS}`, 'shot decoration.png', 'tap 203 762',
                 `wait ${EDITOR_OPENS}`, 'shot editor.png'];
  const native = nativeShots('editor', steps);
  const { page: p } = await openPage(pageUrl(), { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1,
                                                hasTouch: true, isMobile: true });
  page = p;
  const infos = [];
  page.on('console', (m) => { if (m.type() === 'info') infos.push(m.text()); });
  const shots = {};
  let at = 0; // game seconds the script has waited for so far
  for (const step of steps) {
    const [what, a, b] = step.split(' ');
    if (what === 'wait') await waitGameTime((at += Number(a)));
    if (what === 'tap') await tap(view(Number(a), Number(b)));
    if (what === 'shot') shots[a.replace('.png', '')] = await screenshot(a.replace('.png', ''));
    // The page has no advertisements unless asked for the placeholder: no card, one line.
    assert.equal(await page.$eval('#card', (c) => c.hidden), true, `no card after ${step}`);
  }
  const adLines = infos.filter((t) => t.includes('ShowFullScreenAd'));
  assert.equal(adLines.length, 1, `PLAY's advertisement call is one info line (${adLines})`);

  // The editor's photo button: each photo's gallery copy beside the earlier ones, offered as a
  // download of its name; where the browser shares files, to the share sheet instead.
  const downloads = path.join(options.work, 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  // The settings panel shows itself again after a photo: the gear opens it the first time only.
  let panelOpen = false;
  const takePhoto = async () => {
    const offers = await page.evaluate(() => nailspa.offers.length);
    if (!panelOpen) {
      await tap(view(708, 978)); // the gear
      await sleep(BACK_PAUSE);
      panelOpen = true;
    }
    await tap(view(468, 978)); // the camera
    await page.waitForFunction((n) => nailspa.offers.length > n, { timeout: 10000 }, offers);
    await sleep(PHOTO_FLIES);
    return page.evaluate(() => nailspa.offers.at(-1));
  };
  const names = ['Photo_00001.png', 'Photo_00002.png'];
  for (const name of names) {
    assert.deepEqual(await takePhoto(), { name, via: 'download' });
    const file = path.join(downloads, name);
    for (let i = 0; i < 50 && !fs.existsSync(file); ++i) await sleep(0.1);
    assert.ok(fs.existsSync(file), `the photo is offered as ${name}`);
    const picture = decodePng(fs.readFileSync(file));
    console.log(`# photo: ${name}, ${picture.width} x ${picture.height}`);
  }
  await page.evaluate(() => {
    window.shared = [];
    navigator.canShare = (data) => data?.files?.length > 0;
    navigator.share = async (data) => {
      for (const f of data.files)
        shared.push({ name: f.name, type: f.type, head: [...new Uint8Array(await f.arrayBuffer()).slice(0, 8)] });
    };
  });
  assert.deepEqual(await takePhoto(), { name: 'Photo_00003.png', via: 'share' });
  assert.deepEqual(await page.evaluate(() => shared), [{
    name: 'Photo_00003.png', type: 'image/png', head: [137, 80, 78, 71, 13, 10, 26, 10],
  }], 'the share sheet gets the PNG');
  const gallery = await page.evaluate(() => Module.FS.readdir('/data/Gallery').filter((n) => n[0] !== '.'));
  assert.deepEqual(gallery.sort(), [...names, 'Photo_00003.png'], 'the gallery keeps every photo');

  const whole = { x: 0, y: 0, w: WIDTH, h: HEIGHT };
  const [now, was] = [shots.editor, shots.decoration].map((i) => boxDifference(i, native.editor, whole));
  console.log(`# zoom editor: ${was.toFixed(1)} -> ${now.toFixed(1)} levels from the native shot`);
  assert.ok(now < CLOSER_BY * was, 'the tapped nail opens the zoom editor');

  // From the keyboard, Ctrl+Z takes a brush stroke back and Ctrl+Y brings it again.
  await sleep(2.5); // the photo's frame flies off
  await tap(view(158, 48)); // the brush
  await sleep(BACK_PAUSE);
  await touch('touchStart', [view(250, 640)]);
  for (let x = 260; x <= 340; x += 10) {
    await sleep(0.02);
    await touch('touchMove', [view(x, 640)]);
  }
  await touch('touchEnd', []);
  await sleep(0.3);
  const shortcut = async (key) => {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
    await sleep(BACK_PAUSE);
  };
  const painted = await screenshot('editor_stroke');
  await shortcut('z');
  const undone = await screenshot('editor_undone');
  await shortcut('y');
  const redone = await screenshot('editor_redone');
  const strokeBox = { x: 255, y: DESIGN_HEIGHT - 655, w: 80, h: 30 };
  const [gone, back] = [undone, redone].map((i) => boxDifference(i, painted, strokeBox));
  console.log(`# undo: the stroke's box ${gone.toFixed(1)} levels off, ${back.toFixed(1)} after redo`);
  assert.ok(gone > 20 && back < 2, 'Ctrl+Z takes the stroke back and Ctrl+Y brings it again');
  await figures('zoom editor');
});

test('hiding the page sends the game to the background; the browser\'s back is the back key; YES in the exit popup ends the game', async () => {
  const { page: p } = await openPage(pageUrl('ads=placeholder'), {
    width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const previous = page;
  page = p;
  await waitGameTime(TITLE_LISTENS);

  // Hiding the page (simulated: a headless page is never hidden) stops its sound at once and
  // sends the game to the background, which mutes it; showing it brings both back.
  await tap(view(384, 886)); // the title: a touch that lets the sound start
  await page.waitForFunction(() => Module.nsAudio.ctx.state === 'running', { polling: 50 });
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const sound = () => page.evaluate(() => ({ state: Module.nsAudio.ctx.state,
                                             music: Module.nsAudio.musicGain.gain.value }));
  await setHidden(true);
  await sleep(BACK_PAUSE);
  const hidden = await sound();
  await setHidden(false);
  await sleep(BACK_PAUSE);
  const shown = await sound();
  console.log(`# hidden: ${JSON.stringify(hidden)}, shown again: ${JSON.stringify(shown)}`);
  assert.deepEqual(hidden, { state: 'suspended', music: 0 });
  assert.equal(shown.state, 'running');
  assert.ok(shown.music > 0, 'the music volume comes back');

  await page.evaluate(() => history.back()); // first back: the advertisement card (asked for)
  await page.waitForSelector('#card:not([hidden])', { timeout: 5000 });
  await page.click('#card-close');
  // The page's history entry comes back with the next touch: two backs in a row leave the page.
  await tap(view(384, 300));
  await sleep(BACK_PAUSE);
  await page.evaluate(() => history.back()); // second back: the exit popup
  await sleep(BACK_PAUSE);
  await tap(view(494, 441)); // "Yes"
  await page.waitForSelector('#ended:not([hidden])', { timeout: 5000 });
  assert.equal(await page.evaluate(() => nailspa.ended), true);
  await page.close();
  page = previous;
});

// A page that plays only the frames it is asked for (?step), so that two pages play the same;
// in a profile of its own (its own storage).
async function openHeld(query) {
  const p = await (await browser.createBrowserContext()).newPage();
  p.on('pageerror', (e) => console.log(`# page error: ${e.message}`));
  await p.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, hasTouch: true,
                        isMobile: true });
  await p.goto(`${address}?step&seed=7${query}`, { waitUntil: 'load' });
  await p.waitForFunction(() => window.Module?.nsWindow || window.nailspa?.error,
                          { timeout: LOAD_TIMEOUT_MS });
  assert.equal(await p.evaluate(() => nailspa.error), null);
  return p;
}
async function playFrames(p, frames) {
  const last = await p.evaluate((n) => { nailspa.step(n); return nailspa.gameFrame + n; }, frames);
  await p.waitForFunction((f) => nailspa.presentedFrame >= f, { timeout: 30000 }, last);
}
// Channel differences (RGB) of two pictures: the mean and the largest.
function levels(a, b) {
  let sum = 0, max = 0;
  for (let i = 0; i < a.rgba.length; i += 4)
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.rgba[i + c] - b.rgba[i + c]);
      sum += d;
      max = Math.max(max, d);
    }
  return { mean: sum / (a.rgba.length * 0.75), max };
}

test('WebGL2 draws what the software path draws: title, spa stroke, editor, photo; a lost context',
     { skip: forcedSoftware && 'the software path only' }, async () => {
  const pages = { gpu: await openHeld(''), software: await openHeld('&renderer=software') };
  // One page at a time, in front: a page behind gets no animation frames.
  const both = async (f) => {
    const results = [];
    for (const p of Object.values(pages)) {
      await p.bringToFront();
      results.push(await f(p));
    }
    return results;
  };
  const seconds = (s) => both((p) => playFrames(p, Math.round(s * FRAMES_A_SECOND)));
  const touchBoth = (type, points) => both((p) => p._client().send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((q, id) => ({ x: q.x, y: q.y, id })) }));
  const tapBoth = async (at) => {
    await touchBoth('touchStart', [at]);
    await both((p) => playFrames(p, 1));
    await touchBoth('touchEnd', []);
    await both((p) => playFrames(p, 1));
  };
  const compare = async (name, maxLevel = GPU_MAX_LEVEL) => {
    const [gpu, software] = await both(async (p) => decodePng(await p.screenshot({ type: 'png' })));
    const d = levels(gpu, software);
    console.log(`# ${name}: against the software path: mean ${d.mean.toFixed(3)}, ` +
                `largest ${d.max} levels`);
    assert.ok(d.mean <= GPU_MEAN_LEVELS && d.max <= maxLevel, `${name}: ${JSON.stringify(d)}`);
  };
  await seconds(TITLE_LISTENS);
  assert.deepEqual(await both((p) => p.evaluate(() => nailspa.renderer)), ['gpu', 'software']);
  await compare('title');
  await tapBoth(view(377, 524)); // PLAY
  await seconds(SPA_LISTENS);
  for (const [kind, x, y, wait] of creamStrokes) {
    await touchBoth(kind === 'down' ? 'touchStart' : 'touchMove', [view(x, y)]);
    await seconds(wait);
  }
  await touchBoth('touchEnd', []);
  await seconds(0.1);
  await compare('spa, a cream stroke');
  await tapBoth(view(708, 898)); // next
  await seconds(SPA_LISTENS);
  await tapBoth(view(203, 762)); // a nail
  await seconds(EDITOR_OPENS);
  await compare('zoom editor');
  await tapBoth(view(708, 978)); // the gear
  await seconds(BACK_PAUSE);
  await tapBoth(view(468, 978)); // the camera
  await seconds(0.2);
  const photos = await both(async (p) => decodePng(Buffer.from(await p.evaluate(
    () => [...Module.FS.readFile(`/data/Gallery/${nailspa.offers.at(-1).name}`)]))));
  const photo = levels(...photos);
  console.log(`# photo: WebGL2 against the software path: mean ${photo.mean.toFixed(3)}, ` +
              `largest ${photo.max} levels`);
  assert.ok(photo.mean <= GPU_MEAN_LEVELS && photo.max <= GPU_MAX_LEVEL, JSON.stringify(photo));
  await seconds(PHOTO_FLIES);

  // A lost context: the software path draws meanwhile; once it is back, WebGL2 again, alike.
  // Render targets that only the GPU had drawn keep what memory last had (the editor's nail),
  // then and after: the frame stays close, though not to a level, until the game redraws them.
  const gpu = pages.gpu;
  await gpu.evaluate(() => {
    window.loseContext = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    loseContext.loseContext();
  });
  await gpu.waitForFunction(() => !Module.nsWindow.gl || Module.nsWindow.glLost);
  await seconds(0.5);
  assert.equal(await gpu.evaluate(() => nailspa.renderer), 'software', 'drawn while lost');
  await compare('zoom editor, the context lost', 255);
  await gpu.evaluate(() => loseContext.restoreContext());
  await gpu.waitForFunction(() => !Module.nsWindow.glLost);
  await seconds(0.5);
  assert.equal(await gpu.evaluate(() => nailspa.renderer), 'gpu', 'WebGL2 again once restored');
  await compare('zoom editor, the context restored', 255);
  await both((p) => p.browserContext().close());
});

test('without WebGL2 the software path draws, saying so once',
     { skip: forcedSoftware && 'the software path only' }, async () => {
  const p = await (await browser.createBrowserContext()).newPage();
  const lines = [];
  p.on('console', (m) => lines.push(m.text()));
  await p.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  await p.goto(pageUrl(), { waitUntil: 'load' });
  await p.waitForFunction(() => window.nailspa && (nailspa.frames > 10 || nailspa.error),
                          { timeout: LOAD_TIMEOUT_MS });
  assert.deepEqual(await p.evaluate(() => [nailspa.error, nailspa.renderer]), [null, 'software']);
  const said = lines.filter((t) => /software compositor/.test(t));
  assert.equal(said.length, 1, `one line says why: ${said}`);
  console.log(`# without WebGL2: ${said[0]}`);
  await p.browserContext().close();
});

// The canvas is the largest box between 9:16 and 3:4 that fits, centred; its pixels are device
// pixels, at most 2 a CSS pixel and twice the design's in all.
const VIEWPORTS = [
  ['phone', { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
   { left: 0, top: 75, width: 390, height: 693 }, [780, 1386]],
  ['tablet', { width: 820, height: 1180, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
   { left: 0, top: 0, width: 820, height: 1180 }, [1045, 1504]],
  ['desktop', { width: 1280, height: 720, deviceScaleFactor: 2 },
   { left: 370, top: 0, width: 540, height: 720 }, [1080, 1440]],
];
// The first visit's load on a slow line (bytes a second), in a profile of its own.
const SLOW_LINE = 4e6;

// Opens the page in a fresh profile on a slow line: what the progress bar showed, and the bytes
// that came over the line against the bytes of the files.
async function firstVisit(context, viewport) {
  const p = await context.newPage();
  p.on('pageerror', (e) => console.log(`# page error: ${e.message}`));
  await p.setViewport(viewport);
  const cdp = await p.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 20, downloadThroughput: SLOW_LINE, uploadThroughput: SLOW_LINE });
  const load = { sent: 0, files: 0, encodings: new Set() };
  cdp.on('Network.responseReceived', (e) => {
    load.encodings.add(e.response.headers['Content-Encoding'] || e.response.headers['content-encoding'] || 'none');
  });
  cdp.on('Network.dataReceived', (e) => { load.files += e.dataLength; });
  cdp.on('Network.loadingFinished', (e) => { load.sent += e.encodedDataLength; });
  await p.evaluateOnNewDocument(() => {
    window.progressSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('progress'), status = document.getElementById('status');
      const note = () => progressSeen.push([parseFloat(bar.style.width) || 0, status.textContent]);
      new MutationObserver(note).observe(bar, { attributes: true });
    });
  });
  await p.goto(pageUrl(), { waitUntil: 'load' });
  await p.waitForFunction(() => window.nailspa && (nailspa.firstFrameMs !== null || nailspa.error),
                          { timeout: LOAD_TIMEOUT_MS });
  assert.equal(await p.evaluate(() => nailspa.error), null);
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  return { page: p, load, progress: await p.evaluate(() => progressSeen) };
}

test('phone, tablet and desktop: the canvas box, its pixels, a click on PLAY; a slow first load', async () => {
  for (const [name, viewport, expected, pixels] of VIEWPORTS) {
    const context = await browser.createBrowserContext();
    const { page: p, load, progress } = await firstVisit(context, viewport);
    const box = await p.evaluate(() => {
      const r = canvas.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height, pixels: nailspa.pixels };
    });
    console.log(`# ${name} ${viewport.width} x ${viewport.height} at ${viewport.deviceScaleFactor}: ` +
                `a ${box.width} x ${box.height} box at ${box.left}, ${box.top}, the game's window ` +
                `${box.pixels.join(' x ')} pixels`);
    assert.deepEqual({ ...box, pixels: undefined }, { ...expected, pixels: undefined }, `${name}: box`);
    assert.deepEqual(box.pixels, pixels, `${name}: window pixels`);

    // The bar knows the whole load from the start and only moves forward.
    const mb = (n) => (n / 1e6).toFixed(2);
    console.log(`# ${name} first visit: ${mb(load.sent)} MB over the line for ${mb(load.files)} MB ` +
                `of files (encodings: ${[...load.encodings].join(', ')}); the bar ${progress.length} times`);
    const totals = new Set(progress.map(([, text]) => /of (\d+) MB/.exec(text)?.[1]).filter(Boolean));
    assert.equal(totals.size, 1, `${name}: one total (${[...totals]})`);
    progress.forEach(([width], i) => assert.ok(i === 0 || width >= progress[i - 1][0],
                                               `${name}: the bar moves back at ${i}: ${progress.map((q) => q[0])}`));

    // The mouse is a touch too, at the canvas's scaled place: a click on PLAY starts the fade.
    if (!viewport.hasTouch) {
      const playAt = { x: box.left + (377 / WIDTH) * box.width,
                       y: box.top + ((DESIGN_HEIGHT - 524) / HEIGHT) * box.height };
      await waitGameTime(TITLE_LISTENS, p);
      const clip = { x: box.left, y: box.top, width: box.width, height: box.height };
      const title = decodePng(await p.screenshot({ type: 'png', clip }));
      await p.mouse.click(playAt.x, playAt.y);
      await waitGameTime((await gameSeconds(p)) + BACK_PAUSE, p);
      const fading = decodePng(await p.screenshot({ type: 'png', clip }));
      const faded = boxDifference(title, fading, { x: 0, y: 0, w: title.width, h: title.height });
      console.log(`# a mouse click on PLAY in the ${name} box: the canvas changed by ${faded.toFixed(1)} levels`);
      assert.ok(faded > MIN_FADE, 'a click on PLAY starts the fade');
    }
    await context.close();
  }
});

test('after one visit the page plays with the server stopped, its files kept', async () => {
  // A file written into the writable folder is saved to IndexedDB by the write itself.
  await page.evaluate(() => Module.FS.writeFile('/data/visit.txt', 'first visit'));
  await page.waitForFunction(() => {
    const s = nailspa.syncs();
    return !s.scheduled && !s.syncing;
  }, { polling: 50 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
                                   caches.keys().then((k) => k.length > 0), { timeout: 10000 });
  await stopServer();
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.nailspa && (window.nailspa.firstFrameMs !== null ||
                                                      window.nailspa.error),
                             { timeout: LOAD_TIMEOUT_MS });
  assert.equal(await page.evaluate(() => window.nailspa.error), null);
  const frames = await page.evaluate(() => nailspa.frames);
  await sleep(1);
  assert.ok(await page.evaluate(() => nailspa.frames) > frames, 'it goes on drawing offline');
  assert.equal(await page.evaluate(() => Module.FS.readFile('/data/visit.txt', { encoding: 'utf8' })),
               'first visit', 'the writable folder outlives the visit');
  // The photos of the first visit too: the folder read back is never saved over half-read.
  const gallery = await page.evaluate(() => Module.FS.readdir('/data/Gallery').filter((n) => n[0] !== '.'));
  assert.deepEqual(gallery.sort(), ['Photo_00001.png', 'Photo_00002.png', 'Photo_00003.png']);
});
