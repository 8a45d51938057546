// The page's own figures, scene by scene, for each renderer and device pixel ratio, in one run:
// main-thread work per animation frame (the page's frameWorkMs, averaged over every frame of
// the run) and presented frames a second, in headless Chromium (Debian's, driven by
// puppeteer-core from tests/web/node_modules; WebGL2 on SwiftShader). A figure, not a test:
// the machine's load moves it.
//
//   node tools/web/measure.mjs SITE_DIR [--seconds 10] [--chromium PATH]
//
// Each scene is reached with the game held (?step, the same frames every run), then played
// live for the given seconds; the moving scenes get 30 touch moves a second meanwhile.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/web/package.json'));
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 ? args[i + 1] : fallback;
};
const site = args[0];
const seconds = Number(option('seconds', 10));
const chromium = option('chromium', '/usr/bin/chromium');
if (!site || site.startsWith('--')) {
  console.error('usage: node tools/web/measure.mjs SITE_DIR [--seconds 10] [--chromium PATH]');
  process.exit(2);
}

const FPS = 60, MOVES_A_SECOND = 30, DESIGN_HEIGHT = 1024;
const view = (x, y) => ({ x, y: DESIGN_HEIGHT - y });
const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));

// How each scene is reached (design units, seconds) and what moves in it while it is measured.
const toTitle = [['wait', 4.6]];
const toSpa = [...toTitle, ['tap', 377, 524], ['wait', 3.4]];
const toDecoration = [...toSpa, ['tap', 708, 898], ['wait', 3.4]];
const toEditor = [...toDecoration, ['tap', 203, 762], ['wait', 2.5], ['tap', 608, 48],
                  ['wait', 0.6], ['tap', 155, 182], ['wait', 0.6]];
const circle = (cx, cy, rx, ry) => (t) => view(cx + rx * Math.cos(t), cy + ry * Math.sin(t));
const SCENES = [
  ['title', toTitle, null],
  ['spa, lather moving', [...toSpa,
    ['down', 201, 144], ['move', 196, 290], ['wait', 0.2], ['move', 572, 290], ['wait', 0.2],
    ['up'], ['wait', 0.6], ['down', 529, 159.6], ['wait', 0.1]],
   circle(384, 500, 250, 150)],
  ['decoration view', toDecoration, null],
  ['editor, a sticker dragged', [...toEditor, ['down', 380, 634], ['wait', 0.1]],
   circle(380, 560, 120, 80)],
];
const RUNS = [['gpu', 1], ['gpu', 2], ['software', 1], ['software', 2]];

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(here, 'serve.mjs'), site, '--port', '0']);
    child.stdout.on('data', (t) => {
      const m = /at (http:\/\/\S+)/.exec(String(t));
      if (m) resolve({ child, url: m[1] });
    });
    child.on('exit', (code) => reject(new Error(`the site server stopped (${code})`)));
  });
}

async function measure(browser, url, renderer, ratio, [name, steps, moving]) {
  const page = await browser.newPage();
  await page.setViewport({ width: 768, height: 1024, deviceScaleFactor: ratio, hasTouch: true,
                           isMobile: true });
  const query = renderer === 'software' ? '&renderer=software' : '';
  const started = Date.now();
  await page.goto(`${url}?step&seed=7${query}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module?.nsWindow || window.nailspa?.error,
                             { timeout: 60000 });
  const cdp = page._client();
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id })) });
  const play = async (frames) => {
    const last = await page.evaluate((n) => { nailspa.step(n); return nailspa.gameFrame + n; }, frames);
    await page.waitForFunction((f) => nailspa.presentedFrame >= f, { timeout: 60000 }, last);
  };
  await play(1);
  const firstFrame = Date.now() - started;
  for (const [what, x, y] of steps) {
    if (what === 'wait') await play(Math.round(x * FPS));
    if (what === 'tap' || what === 'down') await touch('touchStart', [view(x, y)]);
    if (what === 'move') await touch('touchMove', [view(x, y)]);
    if (what === 'tap' || what === 'up') {
      if (what === 'tap') await play(1);
      await touch('touchEnd', []);
    }
    if (what !== 'wait') await play(1);
  }
  // Live from here: every animation frame's work and every present counted.
  await page.evaluate(() => {
    const work = Module.onFrameWork, shown = Module.onFramePresented;
    window.measured = { work: 0, frames: 0, presents: 0 };
    Module.onFrameWork = (ms, ...rest) => { measured.work += ms; ++measured.frames; work(ms, ...rest); };
    Module.onFramePresented = (...a) => { ++measured.presents; shown(...a); };
    Module.nsWindow.held = null;
  });
  const t0 = Date.now();
  for (let i = 0; Date.now() - t0 < seconds * 1000; ++i) {
    if (moving) await touch('touchMove', [moving((i / MOVES_A_SECOND) * 0.8)]);
    await sleep(1 / MOVES_A_SECOND);
  }
  const m = await page.evaluate(() => ({ ...measured, renderer: nailspa.renderer,
                                         pixels: nailspa.pixels }));
  const elapsed = (Date.now() - t0) / 1000;
  await page.close();
  return { ...m, firstFrame, workMs: m.work / Math.max(1, m.frames), fps: m.presents / elapsed };
}

const server = await startServer();
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true,
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--mute-audio', '--no-first-run',
         '--enable-unsafe-swiftshader', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-background-networking'],
});
try {
  for (const scene of SCENES)
    for (const [renderer, ratio] of RUNS) {
      const m = await measure(browser, server.url, renderer, ratio, scene);
      console.log(`${scene[0].padEnd(26)} ${m.renderer.padEnd(8)} ratio ${ratio} ` +
                  `${m.pixels.join('x').padEnd(9)}: ${m.workMs.toFixed(2).padStart(5)} ms of ` +
                  `main-thread work a frame, ${m.fps.toFixed(1)} frames a second presented`);
    }
} finally {
  await browser.close();
  server.child.kill();
}
