// The browser's CPU drawing gives the same bytes with WebAssembly SIMD as
// without, and as the desktop's: tools/raster-bytes.cpp, built into both
// browser builds (tools/web.sh, run here under node) and the release build,
// prints a digest for each way a raster is drawn into.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const build = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'build');
const desktop = path.join(build, 'release', 'tests', 'raster-bytes');

function digests(program, args, cwd) {
  const out = execFileSync(program, args, { cwd, encoding: 'utf8', timeout: 30000 });
  return Object.fromEntries(out.trim().split('\n').map((line) => line.split(' ')));
}
const browserDigests = (folder) =>
  digests(process.execPath, ['--no-experimental-fetch', 'raster-bytes.js'], path.join(build, folder));

test('the browser build with SIMD draws the bytes the scalar build draws', () => {
  const simd = browserDigests('web'), scalar = browserDigests('web-scalar');
  assert.ok(Object.keys(scalar).length > 10, 'every case printed');
  assert.deepEqual(simd, scalar);
  for (const [name, digest] of Object.entries(scalar))
    if (name !== 'background') assert.notEqual(digest, scalar.background, `${name} drew something`);
});

test('the browser builds draw the bytes the desktop draws', { skip: !fs.existsSync(desktop) && `no ${desktop}` }, () => {
  assert.deepEqual(browserDigests('web'), digests(desktop, [], build));
});
