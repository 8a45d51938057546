// A small static server for the browser build's site: GET and HEAD of the files inside the
// site folder only (no path leaves it, no hidden files, no directory listings), on 127.0.0.1
// unless --host names another address.
//
//   node tools/web/serve.mjs SITE_DIR [--port N] [--host ADDRESS]
//
// Port 0 picks a free port. The address is printed once the server listens:
//   serving SITE_DIR at http://127.0.0.1:PORT/
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.data': 'application/octet-stream',
};
const DEFAULT_HOST = '127.0.0.1';
const DEFAULT_PORT = 8080;

function usage(message) {
  console.error(`serve: ${message}\nusage: node serve.mjs SITE_DIR [--port N] [--host ADDRESS]`);
  process.exit(2);
}

const args = process.argv.slice(2);
let root = null, host = DEFAULT_HOST, port = DEFAULT_PORT;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--port') {
    port = Number(args[++i]);
    if (!Number.isInteger(port) || port < 0 || port > 65535) usage('--port expects 0 to 65535');
  } else if (args[i] === '--host') {
    host = args[++i];
    if (!host) usage('--host expects an address');
  } else if (root === null && !args[i].startsWith('-')) {
    root = path.resolve(args[i]);
  } else {
    usage(`unexpected argument '${args[i]}'`);
  }
}
if (root === null) usage('no site folder');
if (!(await fs.stat(root).catch(() => null))?.isDirectory()) usage(`no folder ${root}: run make web`);

// The file a URL path names inside the root, or null: decoded once, normalised, and refused
// when it would leave the root or names a hidden file or folder.
function fileFor(urlPath) {
  let decoded;
  try { decoded = decodeURIComponent(urlPath); } catch { return null; }
  if (decoded.includes('\0')) return null;
  const relative = path.posix.normalize(decoded).replace(/^\/+/, '');
  if (relative.split('/').some((part) => part.startsWith('.'))) return null;
  const file = path.join(root, relative || 'index.html');
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

const server = createServer(async (request, response) => {
  const send = (status, text) => {
    response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
    response.end(request.method === 'HEAD' ? undefined : text + '\n');
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') return send(405, 'method not allowed');
  const url = new URL(request.url, 'http://localhost');
  let file = fileFor(url.pathname);
  if (!file) return send(404, 'not found');
  let stat = await fs.stat(file).catch(() => null);
  if (stat?.isDirectory()) {
    file = path.join(file, 'index.html');
    stat = await fs.stat(file).catch(() => null);
  }
  if (!stat?.isFile()) return send(404, 'not found');
  response.writeHead(200, {
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    'Content-Length': stat.size,
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
  });
  if (request.method === 'HEAD') return response.end();
  createReadStream(file).pipe(response);
});

server.listen(port, host, () => {
  const a = server.address();
  const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
  console.log(`serving ${root} at http://${shown}:${a.port}/`);
});
// Stops at once: a browser's kept-alive connections would hold a graceful close for minutes.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    server.closeAllConnections();
    process.exit(0);
  });
}
