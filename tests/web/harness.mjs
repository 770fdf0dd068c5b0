// Serves the browser build (build/web/site) on 127.0.0.1 and opens it in
// Debian's Chromium through the DevTools protocol (playwright-core), as a
// phone or a tablet with touch. Shared by the end-to-end test and the
// benchmark. Every wait here is bounded.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const siteDir = process.env.ZIMBLE_WEB_SITE || path.join(here, '..', '..', 'build', 'web', 'site');
export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

export const devices = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  tablet: { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2 },
  // Cheaper frames, in which a stall of the app's own stands out.
  'phone-1x': { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 },
  'phone-turned': { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 },
};

// Stand-ins for the maker's web site and promotion server: their pages
// (tests/web/pages) on the site's own server, under /pages/.
const pagesDir = path.join(here, 'pages');
const configuration = JSON.parse(fs.readFileSync(path.join(here, '..', '..', 'resources', 'Configuration.json'), 'utf8'));
const makerHosts = {
  websiteHost: ['/privacypolicy/', 'privacy/'],
  promotionHost: ['/qg-promo-page/v4/', 'promotion/'],
};

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.ogg': 'audio/ogg',
  '.webmanifest': 'application/manifest+json',
};

// Where the pages opened here send their usage signals: the site's own
// server, so a test reaches no other. The second address stands for a
// service that is down.
export const signalsPath = '/signals';
export const signalsDownPath = '/signals-down';

// A static server of the site folder, as any web server would serve it,
// that also takes usage-signal batches (POST signalsPath) into `batches`
// and counts those it refuses (POST signalsDownPath) in `refused`.
export async function serveSite() {
  const root = path.resolve(siteDir);
  const batches = [];
  // The maker's pages asked for, by their path under /pages/.
  const pagesServed = [];
  const site = { batches, refused: 0, pagesServed };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (name.startsWith('/pages/')) {
      const file = path.join(pagesDir, name.slice('/pages/'.length));
      pagesServed.push(name.slice('/pages/'.length));
      fs.readFile(file.startsWith(pagesDir + path.sep) ? file : '', (error, data) => {
        if (error) response.writeHead(404).end();
        else response.writeHead(200, { 'content-type': types[path.extname(file)] || 'text/plain' }).end(data);
      });
      return;
    }
    if (name === signalsDownPath && request.method === 'POST') {
      site.refused++;
      response.writeHead(503).end();
      return;
    }
    if (name === signalsPath && request.method === 'POST') {
      const parts = [];
      request.on('data', (part) => parts.push(part));
      request.on('end', () => {
        batches.push({ contentType: request.headers['content-type'], body: Buffer.concat(parts).toString() });
        response.writeHead(204).end();
      });
      return;
    }
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    // As docs/web-server.md has a server do it: the compressed copy beside
    // the file that the browser accepts, and files named by their content
    // kept for good.
    const accepts = request.headers['accept-encoding'] || '';
    const encoding = [['br', '.br'], ['gzip', '.gz']].find(([name, suffix]) =>
      accepts.includes(name) && fs.existsSync(file + suffix));
    fs.readFile(encoding ? file + encoding[1] : file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = {
        'content-type': types[path.extname(file)] || 'application/octet-stream',
        vary: 'accept-encoding',
        'cache-control': /\.[0-9a-f]{16}\.\w+$/.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      };
      if (encoding) headers['content-encoding'] = encoding[0];
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // Closed, it drops the connections the browser keeps open too.
  const close = () => { server.close(); server.closeAllConnections(); };
  return Object.assign(site, { url: `http://127.0.0.1:${server.address().port}/`, close });
}

// Chromium's flags for compositing the page on the GPU, as a phone's
// browser does, here on software GL. Without them Chromium composites in
// software where GL is software, and reads every WebGL frame back on the
// page's main thread.
export const gpuCompositing = ['--ignore-gpu-blocklist', '--use-angle=swiftshader'];

// Headless Chromium that keeps audio locked until a gesture, as phones do.
export async function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    timeout: 30000,
    args: ['--autoplay-policy=user-gesture-required', '--enable-unsafe-swiftshader', ...extraArgs],
  });
}

// Before the page's own scripts: keep every event the app reports, and the
// loudest sample its audio output has produced.
function recordPage() {
  window.zimbleEvents = [];
  window.addEventListener('zimble-event', (e) => window.zimbleEvents.push(e.detail));
  window.zimbleAudioPeak = 0;
  const create = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    let handler = null;
    const wrapped = (event) => {
      handler(event);
      const out = event.outputBuffer;
      for (let c = 0; c < out.numberOfChannels; ++c)
        for (const v of out.getChannelData(c))
          if (Math.abs(v) > window.zimbleAudioPeak) window.zimbleAudioPeak = Math.abs(v);
    };
    Object.defineProperty(node, 'onaudioprocess', {
      get: () => handler,
      set: (f) => { handler = f; node.addEventListener('audioprocess', wrapped); },
    });
    return node;
  };
}

// `options` go to the browser context as they are (a locale, for one),
// except `makerPages`: the configuration's keys of the maker's hosts
// ('websiteHost', 'promotionHost') that answer, from tests/web/pages,
// instead of being out of reach.
export async function openApp(browser, site, device = 'phone', query = 'seed=7', permissions = [], options = {}) {
  // initScript: run in the page before its own scripts.
  const { makerPages, initScript, ...contextOptions } = options;
  const context = await browser.newContext({ ...devices[device], hasTouch: true, isMobile: true, permissions, ...contextOptions });
  if (makerPages) await routeMakerPages(context, site, makerPages);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  // The app's own warnings that something the user should see is missing.
  page.on('console', (m) => {
    if (/cannot be opened|will not show|is missing|could not be fetched/.test(m.text())) problems.push(m.text());
  });
  await page.addInitScript(recordPage);
  if (initScript) await page.addInitScript(initScript);
  // Full screen would resize the headless page under the test.
  await page.goto(pageAddress(site, query), { timeout: 30000 });
  await waitForFirstFrame(page);
  return { context, page, problems };
}

// Sends the app's requests to the maker's hosts to the site's /pages/, as
// a server that lets other sites read its pages (CORS) would answer.
async function routeMakerPages(context, site, keys) {
  for (const key of keys) {
    const [prefix, folder] = makerHosts[key];
    await context.route(`https://${configuration[key]}/**`, async (route) => {
      const { pathname } = new URL(route.request().url());
      const local = pathname.startsWith(prefix) ? folder + pathname.slice(prefix.length) : 'none';
      const response = await route.fetch({ url: `${site.url}pages/${local}` });
      await route.fulfill({ response, headers: { ...response.headers(), 'access-control-allow-origin': '*' } });
    });
  }
}

// The page with the query; its signals go to signalsPath unless the query
// names an endpoint.
export function pageAddress(site, query) {
  const endpoint = /analyticsEndpoint=/.test(query) ? '' : `analyticsEndpoint=${encodeURIComponent(signalsPath)}&`;
  return `${site.url}index.html?fullscreen=no&${endpoint}${query}`;
}

export async function waitForFirstFrame(page) {
  await page.waitForFunction(() => !document.getElementById('status'), null, { timeout: 30000 });
}

// The view tree's nodes of a class, depth first.
export function findNodes(node, className, found = []) {
  if (!node) return found;
  if (node.class === className) found.push(node);
  for (const child of node.children || []) findNodes(child, className, found);
  return found;
}

export function centre(node) {
  const [x, y, w, h] = node.frame;
  return { x: x + w / 2, y: y + h / 2 };
}

export async function tree(page) {
  return page.evaluate(() => Module.zimble.tree());
}

// Waits (bounded) until an event matching `test` has been reported, and returns it.
export async function waitForEvent(page, test, timeout = 10000) {
  const handle = await page.waitForFunction(
    (source) => {
      const match = new Function('e', `return (${source})(e)`);
      return window.zimbleEvents.find((e) => match(e)) || false;
    },
    test.toString(),
    { timeout, polling: 50 },
  );
  return handle.jsonValue();
}

// The site's songs and spoken numbers the page has asked for so far.
export async function mediaRequested(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((r) => new URL(r.name).pathname)
    .filter((name) => name.startsWith('/media/')).map((name) => name.slice('/media/'.length)));
}

// Waits (bounded) until the audio output carries a sample above `level`,
// counted from now.
export async function waitForSoundHeard(page, level = 0.02, timeout = 10000) {
  await page.evaluate(() => { window.zimbleAudioPeak = 0; });
  await page.waitForFunction((l) => window.zimbleAudioPeak > l, level, { timeout, polling: 20 });
}

export async function clearEvents(page) {
  await page.evaluate(() => { window.zimbleEvents.length = 0; });
}

// A real stroke through the DevTools protocol's touch input: `fingers`
// side by side (30 points apart across the stroke) from `from` by `by`.
export async function swipe(page, from, by, fingers = 1) {
  const across = Math.abs(by.x) > Math.abs(by.y) ? { x: 0, y: 30 } : { x: 30, y: 0 };
  const points = (t) => Array.from({ length: fingers }, (_, id) => {
    const offset = id - (fingers - 1) / 2;
    return { id, x: from.x + across.x * offset + by.x * t, y: from.y + across.y * offset + by.y * t };
  });
  const cdp = await page.context().newCDPSession(page);
  // A swipe is quick (under half a second), and an event may be answered
  // only at one of the page's frames, which come slowly on a loaded
  // machine: the events are sent in order, not one per answer, 40 ms apart
  // (a steady flick of 0.2 s). Sent at once, they reached a page that
  // answers between its frames a few milliseconds apart: a flick several
  // times as fast, which carries a list far past its end.
  const events = [
    { type: 'touchStart', touchPoints: points(0) },
    ...[0.25, 0.5, 0.75, 1].map((t) => ({ type: 'touchMove', touchPoints: points(t) })),
    { type: 'touchEnd', touchPoints: [] },
  ];
  await Promise.all(events.map((event, i) => new Promise((sent) => setTimeout(sent, i * 40))
    .then(() => cdp.send('Input.dispatchTouchEvent', event))));
  await cdp.detach();
}

// The two-finger swipe the parents' gate asks for ('up', 'down', 'left', 'right').
export async function twoFingerSwipe(page, direction) {
  const by = { up: { x: 0, y: -140 }, down: { x: 0, y: 140 }, left: { x: -140, y: 0 }, right: { x: 140, y: 0 } };
  await swipe(page, { x: 195, y: 422 }, by[direction], 2);
}

// Sets the app's settings ({key: [type, value]}) and waits (bounded) until
// they are in the browser's storage: written to the settings file, and no
// copy to IndexedDB still running (one started before the write would
// otherwise count as theirs).
export async function storeSettings(page, settings) {
  await page.evaluate((entries) => {
    for (const [key, [type, value]] of entries) Module.zimble.set(key, type, String(value));
  }, Object.entries(settings));
  await page.waitForFunction((entries) => {
    let file;
    try { file = JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })); } catch { return false; }
    return !Module.zimbleSyncing &&
      entries.every(([key, [, value]]) => file[key] && String(file[key].value) === String(value));
  }, Object.entries(settings), { timeout: 10000, polling: 50 });
}
