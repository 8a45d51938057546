// The wasm runner for node against the native runner: each end-to-end script must give the same
// exit status, the same trace line for line, the same dumps, and the same shots (decoded pixels;
// at most a handful of pixels one level off, where float rounding may differ).
//
//   node node_runner.test.mjs --native NAILSPA --wasm nailspa-node.js --assets DIR --work DIR
//                             SCRIPT...
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { decodePng, comparePixels } from './png.mjs';

// Pixels of a shot that may differ, each by one level at most.
const MAX_OFF_PIXELS = 16;
const MAX_OFF_LEVEL = 1;

const options = { scripts: [] };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a.startsWith('--')) options[a.slice(2)] = process.argv[++i];
  else options.scripts.push(a);
}
for (const name of ['native', 'wasm', 'assets', 'work'])
  assert.ok(options[name], `--${name} is needed`);
assert.ok(fs.existsSync(options.wasm), `no ${options.wasm}: build it with make web`);

// Both runners write into the same, emptied writable folder: its path shows in dumps.
function play(runner, script, dir, writable) {
  for (const d of [dir, writable]) {
    fs.rmSync(d, { recursive: true, force: true });
    fs.mkdirSync(d, { recursive: true });
  }
  const args = ['--headless', '--trace', '--no-host', '--script', path.resolve(script),
                '--assets', path.resolve(options.assets), '--writable', writable];
  const command = runner === 'wasm' ? process.execPath : path.resolve(options.native);
  const full = runner === 'wasm'
    ? ['--no-experimental-fetch', path.resolve(options.wasm), ...args] : args;
  const started = process.hrtime.bigint();
  const r = spawnSync(command, full, { cwd: dir, encoding: 'utf8', maxBuffer: 64 << 20 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  return { status: r.status, trace: r.stdout, stderr: r.stderr, seconds };
}

const outputs = (dir) => fs.readdirSync(dir).filter((f) => /\.(png|dump)$/.test(f)).sort();

for (const script of options.scripts) {
  test(path.basename(script), () => {
    const work = path.join(options.work, path.basename(script, '.script'));
    const writable = path.join(work, 'writable');
    const native = play('native', script, path.join(work, 'native'), writable);
    const wasm = play('wasm', script, path.join(work, 'wasm'), writable);
    assert.equal(wasm.status, native.status, `exit status; wasm stderr: ${wasm.stderr}`);
    assert.equal(native.status, 0, native.stderr);
    const n = native.trace.split('\n'), w = wasm.trace.split('\n');
    const first = n.findIndex((line, i) => line !== w[i]);
    assert.ok(first === -1 && n.length === w.length,
              `traces differ at line ${first + 1}: native '${n[first]}', wasm '${w[first]}'`);
    const files = outputs(path.join(work, 'native'));
    assert.deepEqual(outputs(path.join(work, 'wasm')), files);
    let off = 0;
    for (const f of files) {
      const a = fs.readFileSync(path.join(work, 'native', f));
      const b = fs.readFileSync(path.join(work, 'wasm', f));
      if (f.endsWith('.dump')) {
        // Pictures from the writable folder are named by its path: both runs use the same one.
        assert.equal(b.toString('utf8'), a.toString('utf8'), `${f} differs`);
        continue;
      }
      const c = comparePixels(decodePng(a), decodePng(b));
      assert.ok(c.sizes, `${f}: sizes differ`);
      assert.ok(c.pixels <= MAX_OFF_PIXELS && c.maxLevel <= MAX_OFF_LEVEL,
                `${f}: ${c.pixels} pixels differ, by up to ${c.maxLevel} levels`);
      off += c.pixels;
    }
    console.log(`# ${path.basename(script)}: ${n.length - 1} trace lines, ${files.length} files, ` +
                `${off} pixels off by one; native ${native.seconds.toFixed(2)} s, ` +
                `wasm ${wasm.seconds.toFixed(2)} s`);
  });
}
