// A small static server for the browser build's site: GET and HEAD of the files inside the
// site folder only (no path leaves it, not even through a symbolic link; no hidden files, no
// directory listings), on 127.0.0.1 unless --host names another address. Where the request
// accepts it, a file's precompressed copy beside it (NAME.br, NAME.gz, written by make web) is
// sent instead, with its Content-Encoding. A file that cannot be read is an error answer, never
// the end of the server.
//
//   node tools/web/serve.mjs SITE_DIR [--port N] [--host ADDRESS]
//
// Port 0 picks a free port. The address is printed once the server listens:
//   serving SITE_DIR at http://127.0.0.1:PORT/
import { createServer } from 'node:http';
import { promises as fs } from 'node:fs';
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
// Precompressed copies, best first: the suffix make web gives them and their Content-Encoding.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];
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
root = await fs.realpath(root);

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

// The encodings a request's Accept-Encoding takes (a q of 0 refuses one).
function accepted(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
    if (name && !(q && Number(q[1]) === 0)) taken.add(name);
  }
  return taken;
}

// Opens a regular file whose real path is inside the root: the open file and its size, or null.
// The file is opened before it is measured, so one deleted or replaced meanwhile is either
// missing or whole; a symbolic link may point anywhere inside the root, never out of it.
async function openInside(file) {
  const real = await fs.realpath(file).catch(() => null);
  if (!real || !real.startsWith(root + path.sep)) return null;
  const handle = await fs.open(real, 'r');
  const stat = await handle.stat().catch(() => null);
  if (!stat?.isFile()) {
    await handle.close();
    return null;
  }
  return { handle, size: stat.size };
}

function sendText(request, response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(request.method === 'HEAD' ? undefined : text + '\n');
}

async function answer(request, response) {
  const send = (status, text) => sendText(request, response, status, text);
  if (request.method !== 'GET' && request.method !== 'HEAD') return send(405, 'method not allowed');
  const url = new URL(request.url, 'http://localhost');
  let file = fileFor(url.pathname);
  if (!file) return send(404, 'not found');
  if ((await fs.stat(file).catch(() => null))?.isDirectory()) file = path.join(file, 'index.html');
  let opened, encoding = null;
  try {
    opened = await openInside(file);
    if (!opened) return send(404, 'not found');
    const taken = accepted(request.headers['accept-encoding']);
    for (const [name, suffix] of ENCODINGS) {
      const copy = taken.has(name) && await openInside(file + suffix).catch(() => null);
      if (!copy) continue;
      await opened.handle.close();
      opened = copy;
      encoding = name;
      break;
    }
  } catch (error) {
    return error.code === 'ENOENT' ? send(404, 'not found') : send(500, 'cannot read the file');
  }
  // Vary on every file: whether a compressed copy exists is the server's business.
  const headers = {
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    'Content-Length': opened.size,
    'Cache-Control': 'no-cache',
    'Vary': 'Accept-Encoding',
    'X-Content-Type-Options': 'nosniff',
    ...(encoding && { 'Content-Encoding': encoding }),
  };
  if (request.method === 'HEAD') {
    await opened.handle.close();
    response.writeHead(200, headers);
    return response.end();
  }
  response.writeHead(200, headers);
  // The file is open: a read that fails now (an I/O error) can only cut the answer short.
  const stream = opened.handle.createReadStream();
  stream.on('error', () => response.destroy());
  response.on('close', () => stream.destroy()); // a client gone before the end
  stream.pipe(response);
}

const server = createServer((request, response) => {
  answer(request, response).catch(() => {
    if (!response.headersSent) sendText(request, response, 500, 'server error');
    else response.destroy();
  });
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
