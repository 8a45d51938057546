// The page in headless Chromium (Debian's; puppeteer-core never downloads one), served by the
// site's own server: the title by touch, the back key's advertisement card and exit popup, PLAY,
// the spa with a tool dragged by one finger (pixels under the finger change as in the native
// shot of that moment), Web Audio running with sound in its analyser, the spa's next button and
// a nail into the zoom editor and its photo as a download, a hidden page in the background, the
// browser's back and the game's end, the portrait canvas in a landscape viewport, and a reload
// with the server stopped (the service worker's cache) that still has the files written in the
// first visit (IndexedDB).
// Prints the page's own figures: frames a second, work per frame, first frame.
//
//   node browser.test.mjs --site DIR --native NAILSPA --assets DIR --work DIR [--chromium PATH]
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodePng, boxDifference, changeOverlap } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { chromium: '/usr/bin/chromium' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
for (const name of ['site', 'native', 'assets', 'work']) assert.ok(options[name], `--${name} is needed`);

// The viewport of the timed runs: the game's 768 x 1024 at one canvas pixel per CSS pixel.
const WIDTH = 768, HEIGHT = 1024;
const DESIGN_HEIGHT = 1024;
// Seconds of game time: the title listens 2 s after it appears (4.0 s from the start); the
// spa's listeners come 2 s after the fade into it.
const TITLE_LISTENS = 4.6;
const SPA_LISTENS = 3.4;
const BACK_PAUSE = 0.6;
const EDITOR_OPENS = 2.5;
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
async function gameSeconds() {
  return page.evaluate(() => (performance.now() - window.nailspa.firstFrameMs) / 1000);
}
async function waitGameTime(seconds) {
  const now = await gameSeconds();
  if (seconds > now) await sleep(seconds - now);
}
async function figures(label) {
  await sleep(FIGURE_SECONDS);
  const f = await page.evaluate(() => ({
    fps: nailspa.fps, work: nailspa.frameWorkMs, heap: nailspa.heapBytes,
  }));
  console.log(`# ${label}: ${f.fps.toFixed(0)} fps, ${f.work.toFixed(1)} ms of work a frame, ` +
              `wasm heap ${(f.heap / 1048576).toFixed(0)} MB`);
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
    args: ['--no-sandbox', '--mute-audio', '--disable-gpu', '--no-first-run',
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
  const opened = await openPage(address, { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1,
                                           hasTouch: true, isMobile: true });
  page = opened.page;
  const firstFrame = await page.evaluate(() => nailspa.firstFrameMs - nailspa.loadStart);
  console.log(`# first frame ${(firstFrame / 1000).toFixed(2)} s after the page started ` +
              `(${(opened.firstFrameMs / 1000).toFixed(2)} s after navigation)`);
  assert.deepEqual(await page.evaluate(() => nailspa.pixels), [WIDTH, HEIGHT], 'window pixels');

  await waitGameTime(TITLE_LISTENS);
  await figures('title');

  // Back: first the advertisement card (the host's placeholder), then the exit popup.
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
  // The spa asks the host for an advertisement as it starts: the player closes the card.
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
});

test('the spa\'s next button leads to the decoration view, a nail to the zoom editor', async () => {
  const steps = [`wait ${TITLE_LISTENS}`, 'tap 377 524', `wait ${SPA_LISTENS}`, 'tap 708 898',
                 `wait ${SPA_LISTENS}`, 'shot decoration.png', 'tap 203 762',
                 `wait ${EDITOR_OPENS}`, 'shot editor.png'];
  const native = nativeShots('editor', steps);
  const { page: p } = await openPage(address, { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1,
                                                hasTouch: true, isMobile: true });
  page = p;
  const shots = {};
  let at = 0; // game seconds the script has waited for so far
  for (const step of steps) {
    const [what, a, b] = step.split(' ');
    if (what === 'wait') await waitGameTime((at += Number(a)));
    if (what === 'tap') await tap(view(Number(a), Number(b)));
    if (what === 'shot') shots[a.replace('.png', '')] = await screenshot(a.replace('.png', ''));
    // The advertisements the screens ask for are closed as a player would.
    if (await page.$eval('#card', (c) => !c.hidden)) await page.click('#card-close');
  }
  // The editor's photo button: the host offers the picture as a download named like the
  // desktop gallery's copies.
  const downloads = path.join(options.work, 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await tap(view(708, 978)); // the gear
  await sleep(BACK_PAUSE);
  await tap(view(468, 978)); // the camera
  const photo = path.join(downloads, 'Photo_00001.png');
  for (let i = 0; i < 50 && !fs.existsSync(photo); ++i) await sleep(0.1);
  assert.ok(fs.existsSync(photo), `the photo is offered as ${path.basename(photo)}`);
  const picture = decodePng(fs.readFileSync(photo));
  console.log(`# photo: ${path.basename(photo)}, ${picture.width} x ${picture.height}`);

  const whole = { x: 0, y: 0, w: WIDTH, h: HEIGHT };
  const [now, was] = [shots.editor, shots.decoration].map((i) => boxDifference(i, native.editor, whole));
  console.log(`# zoom editor: ${was.toFixed(1)} -> ${now.toFixed(1)} levels from the native shot`);
  assert.ok(now < CLOSER_BY * was, 'the tapped nail opens the zoom editor');
  await figures('zoom editor');
});

test('hiding the page sends the game to the background; the browser\'s back is the back key; YES in the exit popup ends the game', async () => {
  const { page: p } = await openPage(address, { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1,
                                                hasTouch: true, isMobile: true });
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

  await page.evaluate(() => history.back()); // first back: the advertisement card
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

test('a landscape viewport shows the largest portrait canvas, centred', async () => {
  const { page: p } = await openPage(address, { width: 1280, height: 720, deviceScaleFactor: 2 });
  const box = await p.evaluate(() => {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, pixels: nailspa.pixels,
             canvas: [canvas.width, canvas.height] };
  });
  console.log(`# landscape 1280 x 720 at 2 device pixels per CSS pixel: a ${box.width} x ` +
              `${box.height} box at ${box.left}, the game's window ${box.pixels.join(' x ')} ` +
              `pixels, frames of ${box.canvas.join(' x ')}`);
  assert.equal(box.height, 720);
  assert.ok(box.width < box.height, `portrait (${box.width} x ${box.height})`);
  assert.ok(Math.abs(box.left + box.width / 2 - 640) <= 1, 'centred');
  assert.deepEqual(box.pixels, [Math.round(box.width * 2), 1440], 'HiDPI window pixels');
  await sleep(FIGURE_SECONDS);
  const f = await p.evaluate(() => ({ fps: nailspa.fps, work: nailspa.frameWorkMs }));
  console.log(`# title at ${box.pixels.join(' x ')}: ${f.fps.toFixed(0)} fps, ` +
              `${f.work.toFixed(1)} ms of work a frame`);

  // The mouse is a touch too, at the canvas's scaled place: a click on PLAY starts the fade.
  const playAt = { x: box.left + (377 / WIDTH) * box.width,
                   y: box.top + ((DESIGN_HEIGHT - 524) / HEIGHT) * box.height };
  const wait = TITLE_LISTENS - (await p.evaluate(() => (performance.now() - nailspa.firstFrameMs) / 1000));
  if (wait > 0) await sleep(wait);
  const clip = { x: box.left, y: box.top, width: box.width, height: box.height };
  const title = decodePng(await p.screenshot({ type: 'png', clip }));
  await p.mouse.click(playAt.x, playAt.y);
  await sleep(BACK_PAUSE);
  const fading = decodePng(await p.screenshot({ type: 'png', clip }));
  const whole = { x: 0, y: 0, w: title.width, h: title.height };
  const faded = boxDifference(title, fading, whole);
  console.log(`# a mouse click on PLAY in the landscape box: the canvas changed by ${faded.toFixed(1)} levels`);
  assert.ok(faded > MIN_FADE, 'a click on PLAY starts the fade');
  await p.close();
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
});
