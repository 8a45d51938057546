// Writes precompressed copies of the site's files beside them, NAME.gz and NAME.br (node's own
// zlib, no other dependency), for the site's server to send where a request accepts them. A
// copy that would not be smaller than its file is not written.
//
//   node tools/web/compress.mjs SITE_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// Pictures are compressed already; everything else of the site is worth it.
const SKIP = new Set(['.png', '.jpg', '.gz', '.br']);
// Brotli's best quality takes ten times as long as the next for a few per cent: it is kept for
// files up to this size (the game's code), the asset pack gets the one below.
const BEST_QUALITY_UP_TO = 4 << 20;
const LARGE_FILE_QUALITY = 9;
const COPIES = [
  ['.gz', (bytes) => zlib.gzipSync(bytes, { level: zlib.constants.Z_BEST_COMPRESSION })],
  ['.br', (bytes) => zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: bytes.length <= BEST_QUALITY_UP_TO
        ? zlib.constants.BROTLI_MAX_QUALITY : LARGE_FILE_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      [zlib.constants.BROTLI_PARAM_LGWIN]: zlib.constants.BROTLI_MAX_WINDOW_BITS,
    },
  })],
];

const site = process.argv[2];
if (!site || !fs.statSync(site, { throwIfNoEntry: false })?.isDirectory()) {
  console.error('usage: node compress.mjs SITE_DIR');
  process.exit(2);
}
let plain = 0;
const sent = Object.fromEntries(COPIES.map(([suffix]) => [suffix, 0]));
for (const name of fs.readdirSync(site).sort()) {
  const file = path.join(site, name);
  if (!fs.statSync(file).isFile() || SKIP.has(path.extname(name))) continue;
  const bytes = fs.readFileSync(file);
  plain += bytes.length;
  for (const [suffix, compress] of COPIES) {
    const copy = compress(bytes);
    if (copy.length < bytes.length) fs.writeFileSync(file + suffix, copy);
    sent[suffix] += Math.min(copy.length, bytes.length);
  }
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
console.log(`compress: ${mb(plain)} of compressible files; gzip ${mb(sent['.gz'])}, ` +
            `brotli ${mb(sent['.br'])}`);
