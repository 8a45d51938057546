// The site's local server: files of the site folder with their types, nothing outside it, no
// hidden files, no other methods than GET and HEAD, and 127.0.0.1 unless told otherwise.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
let dir, server, base;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nailspa-serve-'));
  fs.mkdirSync(path.join(dir, 'site/sub'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'site/index.html'), '<p>page</p>');
  fs.writeFileSync(path.join(dir, 'site/game.wasm'), Buffer.from([0, 97, 115, 109]));
  fs.writeFileSync(path.join(dir, 'site/sub/index.html'), 'sub');
  fs.writeFileSync(path.join(dir, 'site/.secret'), 'hidden');
  fs.writeFileSync(path.join(dir, 'outside.txt'), 'outside');
  server = spawn(process.execPath, [path.join(here, '../../tools/web/serve.mjs'),
                                    path.join(dir, 'site'), '--port', '0']);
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
function request(method, rawPath) {
  return new Promise((resolve, reject) => {
    const u = new URL(base);
    const r = http.request({ host: u.hostname, port: u.port, method, path: rawPath }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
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
    ['GET', '/.secret', 404], ['GET', '/%2esecret', 404], ['GET', '/missing.js', 404],
    ['GET', '/%E0%A4%A', 404], ['GET', '/index.html%00.png', 404],
    ['POST', '/index.html', 405], ['PUT', '/index.html', 405], ['DELETE', '/', 405],
  ];
  for (const [method, p, status] of cases) {
    const r = await request(method, p);
    assert.equal(r.status, status, `${method} ${p}`);
    assert.ok(!r.body.includes('outside') && !r.body.includes('hidden'), `${method} ${p}`);
  }
});
