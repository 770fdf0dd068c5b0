// The browser build's figures, beside the window's where there is one:
//   - download size: what a server sends (gzip -9 and brotli) of the first load (the page, the app and
//     its resources) and of the songs and spoken numbers, each fetched when first needed
//   - cold start: a fresh profile's load to the first drawn frame of the home screen (median of 5)
//   - frame times of a Classic level of 100 dots with 30 pops in flight and of the home screen,
//     in headless Chromium (phone page at pixel ratios 1, 2 and 3; the page composited in
//     software, as Chromium does by default where GL is software, and on the GPU, as a
//     phone's browser does), and of the Classic level in the native window under Xvfb
//   - the page's longest frame while the saved song starts, against the same launch with music off
// Run by tools/web-bench.sh after tools/web.sh and the release build.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  gpuCompositing, launchBrowser, openApp, pageAddress, serveSite, siteDir, storeSettings, waitForFirstFrame,
} from './harness.mjs';

const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;

function sizes() {
  // The app's files are named by their content (zimble.<hash>.wasm); the
  // songs and spoken numbers (media/) are fetched only when first needed.
  const first = ['index.html', 'manifest.webmanifest',
    ...fs.readdirSync(siteDir).filter((name) => /^(zimble|resources)\.[0-9a-f]+\.(js|wasm|data)$/.test(name))];
  const media = fs.readdirSync(path.join(siteDir, 'media')).filter((name) => /\.[0-9a-f]{16}\.\w+$/.test(name))
    .map((name) => `media/${name}`);
  console.log('file                                      raw       gzip -9   brotli');
  for (const [what, files] of [['first load', first], ['when first needed', media]]) {
    let raw = 0, gzip = 0, brotli = 0;
    for (const name of files) {
      const data = fs.readFileSync(path.join(siteDir, name));
      const g = zlib.gzipSync(data, { level: 9 }).length;
      const b = zlib.brotliCompressSync(data, {
        params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
      }).length;
      raw += data.length; gzip += g; brotli += b;
      console.log(`${name.padEnd(40)} ${kb(data.length).padStart(9)} ${kb(g).padStart(9)} ${kb(b).padStart(9)}`);
    }
    console.log(`${what.padEnd(40)} ${kb(raw).padStart(9)} ${kb(gzip).padStart(9)} ${kb(brotli).padStart(9)}`);
  }
}

async function coldStarts(browser, site, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    // A new context is a new profile: nothing cached, no stored settings.
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(`${site.url}index.html?fullscreen=no`, { timeout: 30000 });
    await page.waitForFunction(() => window.zimbleFirstFrameAt, null, { timeout: 30000 });
    times.push(await page.evaluate(() => window.zimbleFirstFrameAt));
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`cold start to the first frame: median ${times[runs >> 1].toFixed(0)} ms (${times.map((t) => t.toFixed(0)).join(', ')})`);
}

const framesLine = /Classic frames: .*/;

async function classicFrames(browser, site, scale) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const line = new Promise((resolve) => page.on('console', (m) => {
    const found = m.text().match(framesLine);
    if (found) resolve(found[0]);
  }));
  await page.goto(`${site.url}classic-frames.html?fullscreen=no&seed=9`, { timeout: 30000 });
  const timeout = new Promise((resolve) => setTimeout(() => resolve('no figures within 90 s'), 90000));
  const result = await Promise.race([line, timeout]);
  await context.close();
  return result;
}

// The home screen's frames once its dots are in: the time between frames
// over 5 s, as the Classic line gives them.
async function homeFrames(browser, site, scale) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.addInitScript(recordFrameGaps);
  await page.goto(pageAddress(site, 'seed=9'), { timeout: 30000 });
  await waitForFirstFrame(page);
  await page.waitForTimeout(3000);
  await page.evaluate(() => { window.zimbleFrameGaps.length = 0; });
  await page.waitForTimeout(5000);
  const gaps = (await page.evaluate(() => window.zimbleFrameGaps)).sort((a, b) => a - b);
  await context.close();
  const mean = gaps.reduce((sum, t) => sum + t, 0) / gaps.length;
  return `Home frames: ${gaps.length} frames, mean ${mean.toFixed(2)} ms, ` +
    `p95 ${gaps[Math.floor((gaps.length - 1) * 0.95)].toFixed(2)} ms, worst ${gaps.at(-1).toFixed(2)} ms`;
}

async function browserFrames(site) {
  for (const [compositing, args] of [['software', []], ['GPU', gpuCompositing]]) {
    const browser = await launchBrowser(args);
    try {
      for (const scale of scales) {
        const label = `browser, ${compositing} compositing, pixel ratio ${scale}`;
        console.log(`${label}: ${await classicFrames(browser, site, scale)}`);
        console.log(`${label}: ${await homeFrames(browser, site, scale)}`);
      }
    } finally {
      await browser.close();
    }
  }
}

// Before the page's scripts: the time between animation frames, from the
// app's first frame on.
function recordFrameGaps() {
  window.zimbleFrameGaps = [];
  let last = 0;
  const tick = (t) => {
    if (window.zimbleFirstFrameAt && last) window.zimbleFrameGaps.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// Launches with the saved song on (its first play decodes a 96-second song)
// or off, taps once (which lets the page's audio start), and keeps the
// longest gap between frames over the next seconds, on a phone page at pixel
// ratio 1 (frames cheap enough for a stall to show). Median of `runs`.
async function songStartFrames(browser, site, music, runs = 5) {
  const longest = [];
  for (let i = 0; i < runs; ++i) {
    const app = await openApp(browser, site, 'phone-1x');
    const { page } = app;
    try {
      await storeSettings(page, {
        playMusic: ['bool', music], savedSongName: ['string', 'CityLights.mp3'],
        'ShowNewMusicAlert-v5.0.0': ['bool', true],
      });
      await page.addInitScript(recordFrameGaps);
      await page.reload({ timeout: 30000 });
      await waitForFirstFrame(page);
      await page.touchscreen.tap(195, 120);
      await page.waitForTimeout(4000);
      const gaps = await page.evaluate(() => window.zimbleFrameGaps);
      longest.push(Math.max(...gaps));
    } finally {
      await app.context.close();
    }
  }
  longest.sort((a, b) => a - b);
  const list = longest.map((t) => t.toFixed(0)).join(', ');
  console.log(`launch with music ${music ? 'on ' : 'off'}: longest frame median ${longest[runs >> 1].toFixed(0)} ms (${list})`);
}

async function windowFrames(program) {
  if (!fs.existsSync(program)) {
    console.log(`window: ${program} not built`);
    return;
  }
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'zimble-frames-'));
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', program, '--data-dir', data, '--seed', '9'],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  const result = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve('no figures within 90 s'), 90000);
    const look = (chunk) => {
      const found = String(chunk).match(framesLine);
      if (found) { clearTimeout(timer); resolve(found[0]); }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
  });
  try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  fs.rmSync(data, { recursive: true, force: true });
  console.log(`window under Xvfb (390 x 844 at 1x): ${result}`);
}

// The main thread's work for each frame (the animation-frame callback: the
// app's drawing and the copy into the canvas), from the first frame on.
// Where the work is short of the display's rate the time between frames
// hides it, but a phone's slower processor shows it (Lighthouse counts a
// frame over about 12 ms here, four times slower there, as blocking).
function recordFrameWork() {
  window.zimbleFrameWork = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((t) => {
    const start = performance.now();
    try {
      callback(t);
    } finally {
      if (window.zimbleFirstFrameAt || window.zimbleBench) window.zimbleFrameWork.push(performance.now() - start);
    }
  });
}

// The phones Lighthouse's mobile preset and the test take.
const workDevices = {
  'Lighthouse phone 412 x 823 at 1.75': { viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75 },
  'phone 390 x 844 at 3': { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
};

// The work of the home screen's frames (once its dots are in) and of a
// Classic level's (100 dots, 30 pops), over 5 s each, with the app built
// with and without WebAssembly SIMD, taken in turn in one sitting.
async function frameWork(site, rounds) {
  const browser = await launchBrowser();
  const describe = (work) => {
    work.sort((a, b) => a - b);
    const mean = work.reduce((sum, t) => sum + t, 0) / work.length;
    const over = work.filter((t) => t > 12.5).length;
    return `${work.length} frames, mean ${mean.toFixed(2)} ms, p50 ${work[work.length >> 1].toFixed(2)} ms, ` +
      `p95 ${work[Math.floor((work.length - 1) * 0.95)].toFixed(2)} ms, over 12.5 ms ${(100 * over / work.length).toFixed(0)} %`;
  };
  const measure = async (device, address, ready) => {
    const context = await browser.newContext({ ...workDevices[device], hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.addInitScript(recordFrameWork);
    const inPlace = ready(page);
    await page.goto(address, { timeout: 30000 });
    await inPlace;
    await page.evaluate(() => { window.zimbleFrameWork.length = 0; });
    await page.waitForTimeout(5000);
    const work = await page.evaluate(() => window.zimbleFrameWork);
    await context.close();
    return describe(work);
  };
  const classicReady = (page) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no Classic figures within 90 s')), 90000);
    page.on('console', (m) => {
      if (framesLine.test(m.text())) { clearTimeout(timer); resolve(); }
    });
  });
  const homeReady = async (page) => {
    await waitForFirstFrame(page);
    await page.waitForTimeout(3000);
  };
  try {
    for (let round = 0; round < rounds; ++round)
      for (const device of Object.keys(workDevices))
        for (const wasm of ['scalar', 'simd']) {
          const query = wasm === 'scalar' ? '&wasm=scalar' : '';
          console.log(`${device}, ${wasm}: home: ${await measure(device, pageAddress(site, `seed=9${query}`), homeReady)}`);
          console.log(`${device}, ${wasm}: Classic: ${await measure(device,
            `${site.url}classic-frames.html?fullscreen=no&seed=9${query}`, classicReady)}`);
        }
  } finally {
    await browser.close();
  }
}

// --work [rounds]: only the main thread's work a frame, with and without
// SIMD (frameWork);
// --frames: only the browser's frame times (to compare two sites side by
// side, ZIMBLE_WEB_SITE naming each); --scales 1,3: at those pixel ratios.
const framesOnly = process.argv.includes('--frames');
const scalesAt = process.argv.indexOf('--scales');
const scales = scalesAt > 0 ? process.argv[scalesAt + 1].split(',').map(Number) : [1, 2, 3];
const program = process.argv.slice(2).find((a, i, all) => !a.startsWith('--') && all[i - 1] !== '--scales' &&
  all[i - 1] !== '--work');
const workAt = process.argv.indexOf('--work');
if (workAt > 0) {
  const site = await serveSite();
  try {
    await frameWork(site, Number(process.argv[workAt + 1]) || 1);
  } finally {
    site.close();
  }
  process.exit(0);
}
if (!framesOnly) sizes();
const site = await serveSite();
if (!framesOnly) {
  const browser = await launchBrowser();
  try {
    await coldStarts(browser, site);
    await songStartFrames(browser, site, false);
    await songStartFrames(browser, site, true);
  } finally {
    await browser.close();
  }
}
try {
  await browserFrames(site);
} finally {
  site.close();
}
if (!framesOnly) await windowFrames(program || path.join(siteDir, '..', '..', 'release', 'bench', 'bench_classic_frames'));
