// The site's local server: files of the site folder with their types, nothing outside it (not
// through a symbolic link either), no hidden files, no other methods than GET and HEAD,
// 127.0.0.1 unless told otherwise; precompressed copies by the request's Accept-Encoding; and a
// file it cannot read is an error answer, the server going on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
let dir, server, base;
// A file of the site with its compressed copies (text, so that it compresses).
const TEXT = 'let spa = "nails";\n'.repeat(200);

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nailspa-serve-'));
  fs.mkdirSync(path.join(dir, 'site/sub'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'site/index.html'), '<p>page</p>');
  fs.writeFileSync(path.join(dir, 'site/game.wasm'), Buffer.from([0, 97, 115, 109]));
  fs.writeFileSync(path.join(dir, 'site/sub/index.html'), 'sub');
  fs.writeFileSync(path.join(dir, 'site/.secret'), 'hidden');
  fs.writeFileSync(path.join(dir, 'outside.txt'), 'outside');
  fs.writeFileSync(path.join(dir, 'site/game.js'), TEXT);
  fs.writeFileSync(path.join(dir, 'site/game.js.gz'), zlib.gzipSync(TEXT));
  fs.writeFileSync(path.join(dir, 'site/game.js.br'), zlib.brotliCompressSync(TEXT));
  fs.symlinkSync(path.join(dir, 'outside.txt'), path.join(dir, 'site/out.txt'));
  fs.symlinkSync('/etc/passwd', path.join(dir, 'site/passwd'));
  fs.symlinkSync('index.html', path.join(dir, 'site/linked.html'));
  fs.writeFileSync(path.join(dir, 'site/locked.js'), 'locked');
  fs.chmodSync(path.join(dir, 'site/locked.js'), 0);
  fs.chmodSync(dir, 0o755);
  // Root reads a file of mode 000: the server runs as nobody then, as a user's would.
  const asUser = process.getuid?.() === 0 ? { uid: 65534, gid: 65534 } : {};
  server = spawn(process.execPath, [path.join(here, '../../tools/web/serve.mjs'),
                                    path.join(dir, 'site'), '--port', '0'], asUser);
  base = await new Promise((resolve, reject) => {
    server.stdout.on('data', (t) => {
      const m = /at (http:\/\/\S+)\//.exec(String(t));
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`server stopped (${code})`)));
  });
});

after(() => {
  server.removeAllListeners('exit');
  server.kill();
  fs.rmSync(dir, { recursive: true, force: true });
});

// A raw request, so that the path reaches the server exactly as written.
function request(method, rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(base);
    const r = http.request({ host: u.hostname, port: u.port, method, path: rawPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const bytes = Buffer.concat(chunks);
        resolve({ status: res.statusCode, type: res.headers['content-type'], headers: res.headers,
                  bytes, body: bytes.toString('latin1') });
      });
    });
    r.on('error', reject);
    r.end();
  });
}

test('listens on 127.0.0.1 by default', () => {
  assert.match(base, /^http:\/\/127\.0\.0\.1:\d+$/);
});

test('serves the site folder with content types', async () => {
  const cases = [
    ['/', 200, 'text/html; charset=utf-8', '<p>page</p>'],
    ['/index.html?ad-ratio=0.9', 200, 'text/html; charset=utf-8', '<p>page</p>'],
    ['/game.wasm', 200, 'application/wasm', null],
    ['/sub/', 200, 'text/html; charset=utf-8', 'sub'],
  ];
  for (const [p, status, type, body] of cases) {
    const r = await request('GET', p);
    assert.equal(r.status, status, p);
    assert.equal(r.type, type, p);
    if (body !== null) assert.equal(r.body, body, p);
  }
});

test('refuses what is outside the site, hidden, missing, or not a read', async () => {
  const cases = [
    ['GET', '/../outside.txt', 404], ['GET', '/%2e%2e/outside.txt', 404],
    ['GET', '/sub/../../outside.txt', 404], ['GET', '/..%2foutside.txt', 404],
    ['GET', '/out.txt', 404], ['GET', '/passwd', 404],
    ['GET', '/.secret', 404], ['GET', '/%2esecret', 404], ['GET', '/missing.js', 404],
    ['GET', '/%E0%A4%A', 404], ['GET', '/index.html%00.png', 404],
    ['POST', '/index.html', 405], ['PUT', '/index.html', 405], ['DELETE', '/', 405],
  ];
  for (const [method, p, status] of cases) {
    const r = await request(method, p);
    assert.equal(r.status, status, `${method} ${p}`);
    assert.ok(!r.body.includes('outside') && !r.body.includes('hidden') &&
              !r.body.includes('root:'), `${method} ${p}`);
  }
});

test('a file it cannot read is an error answer, and the server goes on', async () => {
  assert.equal((await request('GET', '/locked.js')).status, 500);
  assert.equal((await request('HEAD', '/locked.js')).status, 500);
  const r = await request('GET', '/linked.html'); // a link that stays inside is followed
  assert.deepEqual([r.status, r.body], [200, '<p>page</p>']);
});

test('sends a precompressed copy where the request accepts it, the same bytes decoded', async () => {
  const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, undefined: (b) => b };
  const cases = [
    [undefined, undefined], ['gzip', 'gzip'], ['br', 'br'], ['gzip, deflate, br', 'br'],
    ['br;q=0, gzip', 'gzip'], ['gzip;q=0', undefined], ['identity', undefined],
  ];
  for (const [accept, encoding] of cases) {
    for (const method of ['GET', 'HEAD']) {
      const r = await request(method, '/game.js', accept ? { 'Accept-Encoding': accept } : {});
      const label = `${method} with Accept-Encoding ${accept}`;
      assert.equal(r.status, 200, label);
      assert.equal(r.headers['content-encoding'], encoding, label);
      assert.equal(r.headers.vary, 'Accept-Encoding', label);
      assert.equal(r.type, 'text/javascript; charset=utf-8', label);
      if (method === 'HEAD') continue;
      assert.equal(Number(r.headers['content-length']), r.bytes.length, label);
      assert.equal(decode[encoding](r.bytes).toString(), TEXT, label);
    }
  }
  // A file without copies is sent plain whatever the request accepts.
  const plain = await request('GET', '/index.html', { 'Accept-Encoding': 'br, gzip' });
  assert.deepEqual([plain.headers['content-encoding'], plain.body], [undefined, '<p>page</p>']);
});
