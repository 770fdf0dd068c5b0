// The app in a real browser: Debian's headless Chromium with touch, driven
// through the DevTools protocol, on the site tools/web.sh builds.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from './png.mjs';
import {
  centre, clearEvents, findNodes, launchBrowser, mediaRequested, openApp, pageAddress, serveSite, signalsDownPath, siteDir,
  storeSettings, swipe, tree, twoFingerSwipe, waitForEvent, waitForFirstFrame, waitForSoundHeard,
} from './harness.mjs';

let site;
let browser;

before(async () => {
  site = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  site?.close();
});

function pixel(png, x, y) {
  const i = (png.width * y + x) * 4;
  return { r: png.data[i], g: png.data[i + 1], b: png.data[i + 2] };
}

// Headless pages are never hidden: the page is told so, as the browser
// tells it when another tab or app comes to the front.
async function setPageHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Whether any pixel of the box (in device pixels) passes `test`.
function anyPixel(png, box, test) {
  for (let y = box.y; y < box.y + box.h; y += 2)
    for (let x = box.x; x < box.x + box.w; x += 2)
      if (test(pixel(png, x, y))) return true;
  return false;
}

function boxAround(node, scale, shrink = 0.3) {
  const [x, y, w, h] = node.frame;
  return {
    x: Math.round((x + w * shrink) * scale), y: Math.round((y + h * shrink) * scale),
    w: Math.round(w * (1 - 2 * shrink) * scale), h: Math.round(h * (1 - 2 * shrink) * scale),
  };
}

// Labels on screen now (inside the page, shown, not transparent) with text.
function labelsShown(node, size, found = []) {
  if (!node || node.hidden || node.alpha < 0.5) return found;
  // A label's line of text sits across the middle of its box, so a label
  // whose middle is off screen (a row scrolled half out) shows none of it.
  const [x, y, w, h] = node.frame;
  const middle = { x: x + w / 2, y: y + h / 2 };
  const onScreen = middle.x >= 0 && middle.x < size.width && middle.y >= 0 && middle.y < size.height;
  if (node.text && node.text.trim() && onScreen && (!node.children || !node.children.some((c) => c.text)))
    found.push(node);
  for (const child of node.children || []) labelsShown(child, size, found);
  return found;
}

// Whether the box shows strokes of text: enough pixels far from the box's
// most common colour (its background), in device pixels.
function showsText(png, node, scale) {
  const [fx, fy, fw, fh] = node.frame;
  const x0 = Math.max(0, Math.floor(fx * scale)), y0 = Math.max(0, Math.floor(fy * scale));
  const x1 = Math.min(png.width, Math.ceil((fx + fw) * scale));
  const y1 = Math.min(png.height, Math.ceil((fy + fh) * scale));
  const counts = new Map();
  const samples = [];
  for (let y = y0; y < y1; y += 2)
    for (let x = x0; x < x1; x += 2) {
      const p = pixel(png, x, y);
      samples.push(p);
      const key = (p.r >> 4) * 256 + (p.g >> 4) * 16 + (p.b >> 4);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
  if (samples.length === 0) return false;
  const [key] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0];
  const bg = { r: (key >> 8) * 16 + 8, g: ((key >> 4) & 15) * 16 + 8, b: (key & 15) * 16 + 8 };
  const far = samples.filter((p) => Math.abs(p.r - bg.r) + Math.abs(p.g - bg.g) + Math.abs(p.b - bg.b) > 120);
  return far.length >= 8;
}

// The window's top screen: the last presented, else the root's.
async function topScreen(page) {
  return (await tree(page)).children.at(-1);
}

// The screens' names the usage-signal batches carry.
function screensIn(batches) {
  return batches.flatMap(({ body }) =>
    JSON.parse(body).signals.filter((s) => s.name === 'ScreenViewed').map((s) => s.parameters.screen));
}

// Every label of the top screen has a width and shows its text in the
// screenshot.
async function assertTextShows(page, what) {
  const viewport = page.viewportSize();
  const scale = await page.evaluate(() => devicePixelRatio);
  const labels = labelsShown(await topScreen(page), viewport);
  assert.ok(labels.length > 0, `${what}: some text on screen`);
  const png = PNG.read(await page.screenshot());
  const blank = labels.filter((l) => !(l.frame[2] > 0 && l.frame[3] > 0) || !showsText(png, l, scale));
  assert.deepEqual(blank.map((l) => `${l.class} ${JSON.stringify(l.text)} ${l.frame}`), [],
    `${what}: every label shows its text`);
  return labels;
}

// Taps the shown label whose text is `text`.
async function tapText(page, text) {
  const label = labelsShown(await topScreen(page), page.viewportSize()).find((l) => l.text === text);
  assert.ok(label, `"${text}" is on screen`);
  const c = centre(label);
  await page.touchscreen.tap(c.x, c.y);
}

// What a parent reaches, each screen's text checked in its pixels.
describe('a parent on a phone', () => {
  let app;
  before(async () => { app = await openApp(browser, site, 'phone', 'seed=7', [], { makerPages: ['websiteHost'] }); });
  after(async () => { await app?.context.close(); });

  test('the gate opens with a two-finger swipe onto the menu, whose text all shows', async () => {
    const { page } = app;
    const [menu] = findNodes(await tree(page), 'Button');
    const m = centre(menu);
    await page.touchscreen.tap(m.x, m.y);
    await page.waitForTimeout(800);
    const gate = await assertTextShows(page, 'the gate');
    const direction = gate.map((l) => l.text.match(/^Swipe (\w+)/)).find(Boolean)[1];
    await twoFingerSwipe(page, direction);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.includes('MenuViewController'));
    await page.waitForTimeout(800);
    const labels = await assertTextShows(page, 'the menu');
    for (const text of ['Menu', 'Zimble Settings', 'Share Zimble'])
      assert.ok(labels.some((l) => l.text === text), `the menu shows "${text}"`);
    assert.deepEqual(app.problems, []);
  });

  test('an alert shows its title, message and buttons', async () => {
    const { page } = app;
    await tapText(page, 'Contact Developer');
    await page.waitForTimeout(800);
    const labels = await assertTextShows(page, 'the alert');
    assert.ok(labels.some((l) => l.text === 'I love feedback!'));
    // The back gesture closes it, and only it.
    await clearEvents(page);
    await page.evaluate(() => history.back());
    const screen = await waitForEvent(page, (e) => e.type === 'screen');
    assert.deepEqual(screen.fields.presented, ['MenuViewController']);
    await page.waitForTimeout(800);
  });

  test("Share goes to the browser's own share sheet where it has one", async () => {
    const { page } = app;
    // Headless Chromium has none; one that records what it is given.
    await page.evaluate(() => {
      navigator.share = (data) => { window.zimbleShared = data; return Promise.resolve(); };
    });
    await clearEvents(page);
    await tapText(page, 'Share Zimble');
    await waitForEvent(page, (e) => e.type === 'share');
    const shared = await page.evaluate(() => window.zimbleShared);
    assert.equal(shared?.text, 'Check out Zimble');
    assert.match(shared.url, /^https:\/\//);
    await page.waitForTimeout(800);
    assert.equal(findNodes(await tree(page), 'ActivityViewController').length, 0, 'no sheet of the app\'s own');
    assert.ok(!(await page.evaluate(() => window.zimbleEvents.some((e) => e.type === 'screen'))),
      'nothing presented over the menu');
  });

  test('the foot of the menu shows the privacy policy link', async () => {
    const { page } = app;
    await swipe(page, { x: 195, y: 700 }, { x: 0, y: -500 });
    await page.waitForTimeout(1500);
    const foot = await assertTextShows(page, 'the foot of the menu');
    assert.ok(foot.some((l) => l.text === 'Privacy Policy'), 'the menu ends with the privacy policy');
    assert.deepEqual(app.problems, []);
  });

  // The policy in the browser's own engine: a sandboxed frame over the
  // canvas where the screen's web view is, its links fetched by the app.
  test('the privacy policy shows in a frame at its screen, scrolls, and its links load through the app', async () => {
    const { page } = app;
    const documents = [];
    page.on('request', (r) => { if (r.url().includes('/privacypolicy/')) documents.push([r.resourceType(), r.url()]); });
    await clearEvents(page);
    await tapText(page, 'Privacy Policy');
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.length === 2);
    const frame = page.locator('iframe');
    const policy = page.frameLocator('iframe');
    await policy.locator('#end').waitFor({ state: 'attached', timeout: 10000 });
    await page.waitForTimeout(800);  // the sheet settles
    const [view] = findNodes(await topScreen(page), 'WebView');
    const box = await frame.boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height].map(Math.round), view.frame.map(Math.round),
      'the frame is where the web view is');
    assert.equal(view.text, 'Privacy Policy', "the web view's title is the page's");
    assert.equal(await frame.getAttribute('sandbox'), 'allow-scripts');
    const sheet = PNG.read(await page.screenshot());
    assert.ok(showsText(sheet, view, 3), 'the page shows its text');
    // The sheet's rounded top corners cut the page too: its white stops
    // short of the box's corners, and fills it a little way in.
    const white = ({ r, g, b }) => r + g + b > 720;
    const [fx, fy, fw] = view.frame.map((v) => Math.round(v * 3));
    assert.ok(!white(pixel(sheet, fx + 1, fy + 1)) && !white(pixel(sheet, fx + fw - 2, fy + 1)),
      "the page's square corners do not stand out of the sheet");
    assert.ok(white(pixel(sheet, fx + 30, fy + 30)), 'the page fills the sheet');
    assert.match(await policy.locator('p').first().innerText(), /^Zimble & its makers collect no personal data/,
      'read as HTML: its entities resolved');

    await swipe(page, { x: 195, y: 700 }, { x: 0, y: -400 });
    await page.waitForTimeout(800);
    assert.ok(await policy.locator('html').evaluate(() => scrollY) > 100, 'the page scrolls under a finger');
    await policy.locator('html').evaluate(() => scrollTo(0, 0));

    // A followed link: the app fetches it and shows it in the same frame;
    // the window stays the app's.
    const url = page.url();
    const link = await policy.locator('#contact').boundingBox();
    await page.touchscreen.tap(link.x + link.width / 2, link.y + link.height / 2);
    await policy.locator('text=Contact us').waitFor({ timeout: 10000 });
    assert.equal(page.url(), url);
    await page.waitForFunction(() => JSON.stringify(Module.zimble.tree()).includes('"text":"Contact & help"'), null,
      { timeout: 5000 }).catch(() => assert.fail('the title of the page followed, its entities read'));
    assert.deepEqual(documents.map(([type]) => type), ['fetch', 'fetch'], `fetched by the app (${documents})`);

    // Only the page's own frame is listened to: the same message from the
    // app's window or from a frame of someone else's is not followed.
    const back = documents[0][1];
    await page.evaluate(async (href) => {
      window.postMessage({ zimble: 'link', href }, '*');
      const other = document.createElement('iframe');
      other.srcdoc = `<script>parent.postMessage({ zimble: 'link', href: ${JSON.stringify(href)} }, '*')</scr` + 'ipt>';
      document.body.appendChild(other);
      await new Promise((resolve) => setTimeout(resolve, 800));
      other.remove();
    }, back);
    await page.waitForTimeout(500);
    assert.equal(documents.length, 2, 'not followed');
    const moves = back.replace('index.html', 'moves.html');
    await policy.locator('body').evaluate((body, href) => parent.postMessage({ zimble: 'link', href }, '*'), moves);
    // It is followed (the app fetches it); that page then sends itself
    // elsewhere and is emptied: it would show beyond the app's rules,
    // without our script.
    await page.waitForFunction(() => {
      const f = document.querySelector('iframe');
      return f && /<title><\/title>$/.test(f.srcdoc);
    }, null, { timeout: 10000 });
    assert.deepEqual(documents.slice(2).map(([type, address]) => [type, address.split('/').at(-1)]),
      [['fetch', 'moves.html'], ['document', 'contact.html']], 'followed from the page itself, then gone by itself');
    assert.equal(await policy.locator('body').innerText(), '');

    // Closed, the frame goes with its screen.
    await clearEvents(page);
    await page.evaluate(() => history.back());
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.length === 1);
    await page.waitForTimeout(800);
    assert.equal(await page.locator('iframe').count(), 0, 'no frame left');
    assert.deepEqual(app.problems, []);
  });

  test('settings and the music picker show their text', async () => {
    const { page } = app;
    await swipe(page, { x: 195, y: 300 }, { x: 0, y: 600 });
    await page.waitForTimeout(1500);
    await clearEvents(page);
    await tapText(page, 'Zimble Settings');
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.includes('SettingsViewController'));
    await page.waitForTimeout(1000);
    await assertTextShows(page, 'settings');
    // Down the list, clear of the sliders.
    await swipe(page, { x: 60, y: 820 }, { x: 0, y: -350 });
    await page.waitForTimeout(1500);
    await assertTextShows(page, 'the foot of settings');
    await clearEvents(page);
    await tapText(page, 'Music');
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.includes('MusicPickerTableViewController'));
    await page.waitForTimeout(1000);
    await assertTextShows(page, 'the music picker');

    // No song nor number is fetched before it is needed; a song chosen is
    // fetched then, and heard once it has come.
    assert.deepEqual(await mediaRequested(page), [], 'nothing of the media at load');
    await clearEvents(page);
    await tapText(page, 'City Lights');
    await waitForEvent(page, (e) => e.type === 'sound' && e.fields.mixer === 'music' && e.fields.file === 'CityLights.mp3');
    await page.waitForFunction(() => FS.analyzePath('/resources/music/CityLights.mp3').exists, null, { timeout: 10000 });
    assert.deepEqual((await mediaRequested(page)).map((name) => name.split('.')[0]), ['CityLights']);
    await page.waitForTimeout(1200);  // the row's click has ended, the song faded in
    await waitForSoundHeard(page);
    await tapText(page, 'No Music');
    await page.waitForTimeout(1200);
    for (const left of ['SettingsViewController', 'MenuViewController']) {
      await clearEvents(page);
      await page.evaluate(() => history.back());
      const screen = await waitForEvent(page, (e) => e.type === 'screen');
      assert.equal(screen.fields.presented.at(-1), left);
      await page.waitForTimeout(800);
    }
    assert.deepEqual(app.problems, []);
  });

  test('the Counting game shows its numbers', async () => {
    const { page } = app;
    await clearEvents(page);
    await page.evaluate(() => history.back());
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.length === 0);
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    await page.touchscreen.tap(centre(play).x, centre(play).y);
    await page.waitForTimeout(900);
    const numbers = async () => (await mediaRequested(page)).filter((name) => name.startsWith('numbers.'));
    assert.deepEqual(await numbers(), [], 'the spoken numbers wait for Counting');
    await tapText(page, 'Counting');
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.at(-1) === 'CountingGameViewController');
    assert.equal((await numbers()).length, 1, 'fetched as Counting opens');
    await page.waitForTimeout(1500);
    const labels = await assertTextShows(page, 'Counting');
    const one = labels.find((l) => l.text === '1');
    assert.ok(one, 'the first dot is numbered');
    // The first right tap is heard.
    await clearEvents(page);
    await page.touchscreen.tap(centre(one).x, centre(one).y);
    const spoken = await waitForEvent(page, (e) => e.type === 'sound' && e.fields.action === 'play');
    assert.equal(spoken.fields.file, '1.wav');
    await waitForSoundHeard(page);
    assert.deepEqual(app.problems, []);
  });

  test('each of the other games draws', async () => {
    const { page } = app;
    for (const [name, controller] of [['Classic', 'ZBGameViewController'], ['Collector', 'GameViewController'],
      ['Confetti', 'RattleGameViewController']]) {
      await clearEvents(page);
      await page.evaluate(() => history.back());
      await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.at(-1) === 'GamePickerViewController');
      await page.waitForTimeout(800);
      // The last game is below the phone's screen.
      if (name === 'Confetti') {
        await swipe(page, { x: 195, y: 700 }, { x: 0, y: -400 });
        await page.waitForTimeout(1500);
      }
      await clearEvents(page);
      await tapText(page, name);
      const screen = await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.length === 3);
      assert.equal(screen.fields.stack.at(-1), controller);
      await page.waitForTimeout(1500);
      const png = PNG.read(await page.screenshot());
      const corner = pixel(png, 5, 1200);
      assert.ok(corner.r + corner.g + corner.b > 30, `${name} draws its background`);
    }
    assert.deepEqual(app.problems, []);
  });

  test('the screens walked reach the signal service as JSON batches', async () => {
    const screensSent = () => screensIn(site.batches);
    const walked = ['Menu Screen', 'Settings Screen', 'Classic Game Screen'];
    const deadline = Date.now() + 10000;
    while (!walked.every((screen) => screensSent().includes(screen)) && Date.now() < deadline)
      await app.page.waitForTimeout(100);
    const sent = screensSent();
    assert.deepEqual(walked.filter((screen) => !sent.includes(screen)), [], `every screen walked is sent (${sent})`);
    assert.ok(sent.indexOf('Menu Screen') < sent.indexOf('Settings Screen'), 'in the order they were seen');
    for (const { contentType, body } of site.batches) {
      assert.equal(contentType, 'application/json');
      const batch = JSON.parse(body);
      assert.equal(batch.appID, '7C3E9A41-2B6D-4F80-9E15-A4D2C8B06F37');
      assert.ok(batch.signals.length >= 1 && batch.signals.length <= 100, 'a batch of at most 100');
    }
    // What went out is no longer kept in the browser's storage.
    await app.page.waitForFunction(() => FS.readFile('/data/signals.json', { encoding: 'utf8' }).trim() === '[]',
      null, { timeout: 10000, polling: 100 });
  });

  test('the back gesture goes back a screen at a time and never leaves from a game', async () => {
    const { page } = app;
    const url = page.url();
    for (const stack of [['QGHomeViewController', 'GamePickerViewController'], ['QGHomeViewController']]) {
      await clearEvents(page);
      await page.evaluate(() => history.back());
      const screen = await waitForEvent(page, (e) => e.type === 'screen');
      assert.deepEqual(screen.fields.stack, stack);
      await page.waitForTimeout(700);
    }
    assert.equal(page.url(), url, 'still the app');
    // A back at the home screen (the next would leave), then the picker: a
    // back there still goes back in the app.
    await page.evaluate(() => history.back());
    await page.waitForTimeout(500);
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    await clearEvents(page);
    await page.touchscreen.tap(centre(play).x, centre(play).y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.at(-1) === 'GamePickerViewController');
    await page.waitForTimeout(700);
    await clearEvents(page);
    await page.evaluate(() => history.back());
    await page.waitForTimeout(700);
    assert.equal(page.url(), url, 'still the app after a back spent at the home screen');
    const screen = await waitForEvent(page, (e) => e.type === 'screen');
    assert.deepEqual(screen.fields.stack, ['QGHomeViewController']);
  });
});

describe('phone', () => {
  let app;
  before(async () => { app = await openApp(browser, site, 'phone'); });
  after(async () => { await app?.context.close(); });

  test('the home screen draws its play and menu buttons over the background', async () => {
    const { page } = app;
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    // Its moving background fills every pixel each frame: 2 pixels a point
    // where the phone has 3 (the picker, below, has the phone's own 3).
    assert.deepEqual(size, [780, 1688], 'the canvas is the page at 2 pixels a point');
    // Headless Chromium's WebGL is a software rasteriser: the CPU draws
    // into a 2D canvas instead.
    assert.ok(await page.evaluate(() => Module.canvas.getContext('2d')), 'a 2D canvas');
    const home = await tree(page);
    const [play] = findNodes(home, 'QGPlayButton');
    assert.ok(play, 'a play button in the view tree');
    const png = PNG.read(await page.screenshot());
    assert.equal(png.width, 1170);
    const green = ({ r, g, b }) => g > r + 60 && g > b + 60;
    assert.ok(anyPixel(png, boxAround(play, 3), green), 'the play button is green where it stands');
    const corner = pixel(png, 5, 5);
    assert.ok(corner.r + corner.g + corner.b > 60, `the background is drawn (${JSON.stringify(corner)})`);
    assert.deepEqual(app.problems, []);
  });

  // What the home screen's first frame waited for, as sent (compressed):
  // the spoken numbers and the songs come after it.
  test('the first screen comes with at most 1.5 MB', async () => {
    const { sent, late } = await app.page.evaluate(() => {
      const [navigation] = performance.getEntriesByType('navigation');
      const before = performance.getEntriesByType('resource').filter((r) => r.responseEnd <= window.zimbleFirstFrameAt);
      return {
        sent: navigation.transferSize + before.reduce((sum, r) => sum + r.transferSize, 0),
        late: before.filter((r) => /\/media\//.test(r.name)).map((r) => r.name),
      };
    });
    assert.deepEqual(late, [], 'the numbers and songs are not waited for');
    assert.ok(sent > 500e3 && sent <= 1.5e6, `${sent} bytes before the first frame`);
  });

  // A site built from a fresh clone makes its media first (tools/web.sh):
  // the fonts and effects come with the first screen, the spoken numbers
  // and the songs are files of the site, whole as the page lists them.
  test('the site carries the fonts, effects, spoken numbers and songs', async () => {
    const files = ['fonts/Rubik-Regular.ttf', 'fonts/Rubik-Bold.ttf', 'fonts/Poppins-Bold.ttf', 'fonts/Poppins-Medium.ttf',
      'sounds/pop2.caf', 'sounds/swish.wav'];
    const missing = await app.page.evaluate((names) =>
      names.filter((file) => !(FS.analyzePath(`/resources/${file}`).object?.usedBytes > 1000)), files);
    assert.deepEqual(missing, []);
    const media = await app.page.evaluate(async () => {
      const packs = await Promise.all(Object.values(zimbleMedia.packs).map(async (pack) =>
        (await (await fetch(pack.file)).arrayBuffer()).byteLength === pack.size ? [] : [pack.file]));
      return { files: Object.keys(zimbleMedia.files), wrong: packs.flat() };
    });
    for (const file of ['numbers/1.wav', 'numbers/200.wav', 'music/CityLights.mp3', 'music/two-wooden-buttons.mp3'])
      assert.ok(media.files.includes(file), `${file} is listed`);
    assert.deepEqual(media.wrong, [], 'each pack is served whole');
  });

  test('a tap on play reaches the picker; Classic pops a dot with a sound', async () => {
    const { page } = app;
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    const p = centre(play);
    await page.touchscreen.tap(p.x, p.y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.includes('GamePickerViewController'));
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running',
      'the first touch unlocked audio');

    await page.waitForTimeout(700);  // the push settles
    // The picker's text at the phone's own 3 pixels a point; a game at 2.
    const canvasWidth = () => page.evaluate(() => document.getElementById('canvas').width);
    assert.equal(await canvasWidth(), 390 * 3);
    const classic = findNodes(await tree(page), 'GamePickerCell')
      .find((cell) => JSON.stringify(cell).includes('"text":"Classic"'));
    assert.ok(classic, 'the picker shows Classic');
    const c = centre(classic);
    await page.touchscreen.tap(c.x, c.y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.at(-1) === 'ZBGameViewController');
    await page.waitForFunction(() => document.getElementById('canvas').width === 390 * 2, null, { timeout: 5000 });

    // The first level's dot fades in; tap where it is now (it drifts slowly).
    await page.waitForFunction(() => {
      const dots = [];
      (function walk(n) { if (n.class === 'PopDot' && n.alpha > 0.9) dots.push(n); (n.children || []).forEach(walk); })(Module.zimble.tree());
      return dots.length > 0;
    }, null, { timeout: 10000, polling: 50 });
    await clearEvents(page);
    await page.evaluate(() => { window.zimbleAudioPeak = 0; });
    // The dot drifts between reading its place and the tap landing; on a
    // loaded machine that can be far enough to miss it, so look again.
    const isPop = (e) => e.type === 'sound' && e.fields.action === 'play' && /^pop/.test(e.fields.file);
    let sound = null;
    for (let attempt = 0; attempt < 3 && !sound; attempt++) {
      const [dot] = findNodes(await tree(page), 'PopDot');
      const d = centre(dot);
      await page.touchscreen.tap(d.x, d.y);
      sound = await waitForEvent(page, isPop, 4000).catch(() => null);
    }
    assert.ok(sound, 'a tap on the dot pops it');
    assert.match(sound.fields.file, /^pop[2-5]\.caf$/);
    // The pop reaches the speakers: the audio output carries it.
    await page.waitForFunction(() => window.zimbleAudioPeak > 0.02, null, { timeout: 5000, polling: 20 });
  });

  test('two taps on the home button return to the home screen', async () => {
    const { page } = app;
    const [button] = findNodes(await tree(page), 'QGHomeButton');
    assert.ok(button, 'the game shows its home button');
    const b = centre(button);
    await clearEvents(page);
    await page.touchscreen.tap(b.x, b.y);
    await page.waitForTimeout(300);
    await page.touchscreen.tap(b.x, b.y);
    const screen = await waitForEvent(page, (e) => e.type === 'screen');
    assert.deepEqual(screen.fields.stack, ['QGHomeViewController']);
  });

  test('a setting written survives a reload of the page', async () => {
    const { page } = app;
    // The store writes once a burst has settled, then copies to IndexedDB.
    await storeSettings(page, { maxLevel: ['int', 17] });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => Module.zimble.get('maxLevel', 'int')), 17);
  });
});

// A promotion on the server: the teaser and the large page are pages in
// frames, shown once they have loaded, moved with their views, their links
// behind the parental gate, and hidden under it.
test('a promotion shows in frames that move with their views; its links open the gate and go nowhere', async () => {
  const app = await openApp(browser, site, 'phone', 'seed=7', [], { makerPages: ['promotionHost'] });
  try {
    const { page } = app;
    const url = page.url();
    const frames = () => page.evaluate(() => [...document.querySelectorAll('iframe')].map((f) => {
      const r = f.getBoundingClientRect();
      return { y: Math.round(r.y), shown: f.style.visibility === 'visible' };
    }));
    const gateShown = (shown) => page.waitForFunction(
      (want) => JSON.stringify(Module.zimble.tree()).includes('"QGParentGate"') === want, shown, { timeout: 5000 });
    const tapLink = async (index, id) => {
      const link = await page.frameLocator('iframe').nth(index).locator(id).boundingBox();
      await page.touchscreen.tap(link.x + link.width / 2, link.y + link.height / 2);
    };
    // Where a frame's top is at each of the page's frames until it rests at `y`.
    const track = (index, y) => page.evaluate(([index, y]) => new Promise((resolve) => {
      const seen = [];
      const start = performance.now();
      (function look() {
        const f = document.querySelectorAll('iframe')[index];
        if (f && f.style.visibility === 'visible') seen.push(Math.round(f.getBoundingClientRect().y));
        if (seen.at(-1) === y || performance.now() - start > 10000) resolve(seen);
        else requestAnimationFrame(look);
      })();
    }), [index, y]);

    // The teaser rises once its page has loaded, to 10 above the bottom.
    const rise = await track(0, 844 - 60);
    assert.equal(rise.at(-1), 784, `the teaser comes to rest at the bottom (${rise})`);
    const png = PNG.read(await page.screenshot());
    const yellow = ({ r, g, b }) => r > 220 && g > 170 && b < 110;
    assert.ok(anyPixel(png, { x: 60 * 3, y: 790 * 3, w: 40 * 3, h: 38 * 3 }, yellow), 'the teaser page shows');
    assert.ok(!yellow(pixel(png, 46 * 3, 785 * 3)), 'its corners are rounded');

    // A link in it: the gate, over the teaser, and no navigation.
    await clearEvents(page);
    await tapLink(0, '#more');
    await gateShown(true);
    await page.waitForTimeout(600);
    assert.deepEqual((await frames()).map((f) => f.shown), [false], 'the gate covers the teaser');
    await page.touchscreen.tap(195, 120);  // any tap closes the gate
    await gateShown(false);
    await page.waitForTimeout(300);
    assert.deepEqual((await frames()).map((f) => f.shown), [true], 'back once the gate is gone');

    // Under a screen presented over the home screen (the parents' menu).
    const [menu] = findNodes(await tree(page), 'Button');
    await page.touchscreen.tap(centre(menu).x, centre(menu).y);
    await page.waitForTimeout(800);
    const gate = labelsShown(await topScreen(page), page.viewportSize());
    await twoFingerSwipe(page, gate.map((l) => l.text.match(/^Swipe (\w+)/)).find(Boolean)[1]);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.includes('MenuViewController'));
    await page.waitForTimeout(800);
    assert.deepEqual((await frames()).map((f) => f.shown), [false], 'the menu covers the teaser');
    await clearEvents(page);
    await page.evaluate(() => history.back());
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.length === 0);
    await page.waitForTimeout(800);
    assert.deepEqual((await frames()).map((f) => f.shown), [true], 'back with the home screen');

    // A tap beside the link reaches the teaser's own recogniser: the large
    // page loads, and moves in once loaded.
    await page.touchscreen.tap(60, 809);
    await waitForEvent(page, (e) => e.type === 'sound' && e.fields.file === 'confirm.wav');
    const entry = await track(1, 272);
    assert.equal(entry.at(-1), 272, `the large page comes to rest in the middle (${entry})`);
    assert.ok(entry.some((y) => y > 272 && y < 844), `it moves in with its view (${entry})`);
    assert.equal((await frames())[0].shown, false, 'the teaser has gone below the screen');
    // The round close control over it (a white disc of radius 13.5 in the
    // middle of its 30-point box): the page's own colour shows in the corners
    // of its box and up to the disc's edge, not a ring of what the app draws.
    const large = PNG.read(await page.screenshot());
    const pageColour = ({ r, g, b }) => Math.abs(r - 0x6a) + Math.abs(g - 0x2f) + Math.abs(b - 0xb8) < 30;
    const white = ({ r, g, b }) => r + g + b > 3 * 240;
    assert.ok(pageColour(pixel(large, (45 + 260) * 3 + 2, (272 + 10) * 3 + 2)), 'the page round the close control');
    for (const [dx, dy] of [[0, -1], [-1, 0], [1, 0], [0.7, -0.7]]) {
      const at = (d) => [(45 + 275 + dx * d) * 3, (272 + 25 + dy * d) * 3].map(Math.round);
      assert.ok(pageColour(pixel(large, ...at(14.3))), `the page up to the close control's edge (${dx}, ${dy})`);
      assert.ok(white(pixel(large, ...at(12.8))), `the close control's disc (${dx}, ${dy})`);
    }

    await tapLink(1, '#store');
    await gateShown(true);
    await page.waitForTimeout(600);
    assert.deepEqual((await frames()).map((f) => f.shown), [false, false]);
    await page.touchscreen.tap(195, 120);
    await gateShown(false);
    assert.equal(page.url(), url, 'the window never left the app');
    assert.ok(!(await page.evaluate(() => zimbleEvents.some((e) => e.type === 'open-url'))), 'no link opened');

    // The close control takes the taps of its whole box: in its corner the
    // page shows, and hands the tap back to the app.
    await page.waitForTimeout(300);
    await clearEvents(page);
    await page.touchscreen.tap(45 + 261, 272 + 11);
    await waitForEvent(page, (e) => e.type === 'sound' && e.fields.file === 'swish.wav');
    await page.waitForTimeout(800);
    assert.deepEqual((await frames()).map((f) => f.shown), [false, false], 'the large page has gone down');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// A phone on its side (where the page cannot lock the screen upright):
// the whole upright phone screen in the middle, black either side.
test('a turned phone shows the whole upright app, letterboxed, and it answers touches', async () => {
  const app = await openApp(browser, site, 'phone-turned');
  try {
    const { page } = app;
    const box = await page.evaluate(() => {
      const r = Module.canvas.getBoundingClientRect();
      return [r.x, r.y, r.width, r.height];
    });
    const k = 390 / 844;  // CSS pixels per point of the 390 x 844 screen
    for (const [got, want] of box.map((v, i) => [v, [(844 - 390 * k) / 2, 0, 390 * k, 390][i]]))
      assert.ok(Math.abs(got - want) <= 1, `the canvas is the upright screen, centred (${box})`);
    const png = PNG.read(await page.screenshot());
    const side = pixel(png, 30, 600), middle = pixel(png, 3 * 422, 30);
    assert.equal(side.r + side.g + side.b, 0, 'black beside the app');
    assert.ok(middle.r + middle.g + middle.b > 60, 'the background drawn in the middle');
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    const p = centre(play);
    await page.touchscreen.tap(box[0] + p.x * k, box[1] + p.y * k);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.includes('GamePickerViewController'));
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// The service worker keeps the site, and the page the songs it played: a
// second visit opens with the server gone and plays the song again.
test('a second visit opens the app with no network and plays the song the first played', async () => {
  const own = await serveSite();
  const app = await openApp(browser, own, 'phone');
  try {
    const { page, context } = app;
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cached = await page.evaluate(async () => {
      const keys = await caches.keys();
      const cache = await caches.open(keys.find((k) => k.startsWith('zimble-') && k !== 'zimble-media'));
      return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
    });
    for (const pattern of [/^index\.html$/, /^zimble\.[0-9a-f]{16}\.js$/, /^zimble\.[0-9a-f]{16}\.wasm$/,
      /^resources\.[0-9a-f]{16}\.data$/])
      assert.ok(cached.some((name) => pattern.test(name)), `${pattern} is kept (${cached})`);
    assert.ok(!cached.some((name) => /^zimble-scalar\./.test(name)), `only the app built with SIMD is kept (${cached})`);

    await storeSettings(page, {
      playMusic: ['bool', true], savedSongName: ['string', 'CityLights.mp3'], 'ShowNewMusicAlert-v5.0.0': ['bool', true],
    });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    await page.waitForFunction(async () => (await (await caches.open('zimble-media')).keys())
      .some((r) => /\/media\/CityLights\.[0-9a-f]{16}\.ogg$/.test(r.url)), null, { timeout: 10000, polling: 100 });

    own.close();
    await context.setOffline(true);
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    assert.ok(play, 'the home screen, from the cache');
    await page.touchscreen.tap(195, 120);  // lets the audio start
    await waitForSoundHeard(page);
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
    own.close();
  }
});

// A browser without WebAssembly SIMD refuses the page's probe (a module
// that makes a vector), as it refuses every module using them: the page
// loads the app built without, draws with it, and the worker keeps that one.
test('a browser without WebAssembly SIMD runs and keeps only the app built without it', async () => {
  const withoutSimd = () => {
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
  };
  const app = await openApp(browser, site, 'phone', 'seed=7', [], { initScript: withoutSimd });
  try {
    const { page } = app;
    const wasm = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => new URL(r.name).pathname)
      .filter((name) => name.endsWith('.wasm')));
    assert.equal(wasm.length, 1, `one app fetched (${wasm})`);
    assert.match(wasm[0], /^\/zimble-scalar\.[0-9a-f]{16}\.wasm$/);
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    const green = ({ r, g, b }) => g > r + 60 && g > b + 60;
    assert.ok(anyPixel(PNG.read(await page.screenshot()), boxAround(play, 3), green), 'the play button is drawn');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cached = await page.evaluate(async () => {
      const keys = await caches.keys();
      const cache = await caches.open(keys.find((k) => k.startsWith('zimble-') && k !== 'zimble-media'));
      return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).filter((name) => name.endsWith('.wasm'));
    });
    assert.deepEqual(cached, [wasm[0].slice(1)], 'the worker keeps the app this browser takes');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// A song that cannot be fetched (the network gone before it ever came) is
// silence and one line, and the app goes on.
test('a song whose fetch fails leaves the app running and logs one line', async () => {
  const app = await openApp(browser, site, 'phone');
  try {
    const { page, context } = app;
    await context.route(/\/media\/.*\.ogg$/, (route) => route.abort());
    await storeSettings(page, {
      playMusic: ['bool', true], savedSongName: ['string', 'TheCalling.mp3'], 'ShowNewMusicAlert-v5.0.0': ['bool', true],
    });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    for (let wait = 0; wait < 100 && app.problems.length === 0; wait++) await page.waitForTimeout(100);
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    await page.touchscreen.tap(centre(play).x, centre(play).y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.includes('GamePickerViewController'));
    assert.deepEqual(app.problems, ['The resource pack TheCalling could not be fetched; it is tried again when next needed']);
  } finally {
    await app.context.close();
  }
});

test('the installed app is upright, its maskable icon full-bleed', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.orientation, 'portrait');
  const maskable = manifest.icons.find((icon) => icon.purpose === 'maskable');
  const png = PNG.read(fs.readFileSync(path.join(siteDir, maskable.src)));
  for (const [x, y] of [[0, 0], [png.width - 1, 0], [0, png.height - 1], [png.width - 1, png.height - 1]])
    assert.equal(png.data[(png.width * y + x) * 4 + 3], 255, `opaque at its corner (${x}, ${y})`);
});

test("a German browser's parental gate reads \"Für Eltern\" in its pixels", async () => {
  const { context, page, problems } = await openApp(browser, site, 'phone', 'seed=7', [], { locale: 'de-DE' });
  try {
    const [menu] = findNodes(await tree(page), 'Button');
    const m = centre(menu);
    await page.touchscreen.tap(m.x, m.y);
    await page.waitForTimeout(800);
    const labels = await assertTextShows(page, 'the German gate');
    assert.ok(labels.some((l) => l.text === 'Für Eltern'), `the gate's header is German (${labels.map((l) => l.text)})`);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('signals the service cannot take are kept in the browser and sent on the next visit', async () => {
  const down = `seed=7&analyticsEndpoint=${encodeURIComponent(signalsDownPath)}`;
  const { context, page, problems } = await openApp(browser, site, 'phone', down);
  try {
    const [menu] = findNodes(await tree(page), 'Button');
    const m = centre(menu);
    await page.touchscreen.tap(m.x, m.y);
    await page.waitForTimeout(800);
    const gate = labelsShown(await topScreen(page), page.viewportSize());
    await twoFingerSwipe(page, gate.map((l) => l.text.match(/^Swipe (\w+)/)).find(Boolean)[1]);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.includes('MenuViewController'));
    // Refused, kept in the data folder, and that copied to IndexedDB.
    await page.waitForFunction(() => !Module.zimbleSyncing &&
      FS.readFile('/data/signals.json', { encoding: 'utf8' }).includes('Menu Screen'), null, { timeout: 10000, polling: 50 });
    assert.ok(site.refused >= 1, 'the service was asked');
    const before = site.batches.length;
    await page.goto(pageAddress(site, 'seed=7'), { timeout: 30000 });
    await waitForFirstFrame(page);
    await page.waitForFunction(() => FS.readFile('/data/signals.json', { encoding: 'utf8' }).trim() === '[]',
      null, { timeout: 10000, polling: 100 });
    assert.ok(screensIn(site.batches.slice(before)).includes('Menu Screen'), 'the kept signal arrives');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Through WebGL whatever the browser's GL, as asked.
test('a tablet-sized page draws at its own size and pixel ratio, through WebGL when asked', async () => {
  const app = await openApp(browser, site, 'tablet', 'seed=7&renderer=gpu');
  try {
    const size = await app.page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(size, [1640, 2360]);
    assert.equal(await app.page.evaluate(() => Module.canvas.getContext('2d')), null, 'a WebGL canvas');
    const [play] = findNodes(await tree(app.page), 'QGPlayButton');
    assert.ok(play);
    const png = PNG.read(await app.page.screenshot());
    const green = ({ r, g, b }) => g > r + 60 && g > b + 60;
    assert.ok(anyPixel(png, boxAround(play, 2), green), 'the play button is green where it stands');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// The parental gate's two fingers through the page's own touch events on
// the canvas. After two fingers through the DevTools protocol, Chromium
// hands every later touch on a frame to the page (the frame's scripts never
// see it), which the pull of a page below would meet.
async function scriptedTwoFingerSwipe(page, direction) {
  const by = { up: [0, -140], down: [0, 140], left: [-140, 0], right: [140, 0] }[direction];
  await page.evaluate(async ([dx, dy]) => {
    const canvas = document.getElementById('canvas');
    const at = (t) => [0, 1].map((id) => {
      const x = 195 + (dx ? 0 : (id - 0.5) * 30) + dx * t, y = 422 + (dy ? 0 : (id - 0.5) * 30) + dy * t;
      return new Touch({ identifier: id, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y, screenX: x, screenY: y });
    });
    const send = (type, touches, changed) => canvas.dispatchEvent(new TouchEvent(type,
      { touches, targetTouches: touches, changedTouches: changed, bubbles: true, cancelable: true }));
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    send('touchstart', at(0), at(0));
    for (const t of [0.25, 0.5, 0.75, 1]) {
      await frame();
      send('touchmove', at(t), at(t));
    }
    await frame();
    send('touchend', [], at(1));
  }, by);
}

// Inside the privacy page a swipe down scrolls the page back up, and once
// the page is at its top it pulls the sheet down and away, as a swipe down
// over the app's own screens does.
test('the privacy sheet closes with a swipe down inside its page once the page is at its top', async () => {
  const app = await openApp(browser, site, 'phone', 'seed=7', [], { makerPages: ['websiteHost'] });
  try {
    const { page } = app;
    const [menu] = findNodes(await tree(page), 'Button');
    const m = centre(menu);
    await page.touchscreen.tap(m.x, m.y);
    await page.waitForTimeout(800);
    const direction = JSON.stringify(await tree(page)).match(/Swipe (\w+)/)[1];
    await scriptedTwoFingerSwipe(page, direction);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.includes('MenuViewController'));
    await page.waitForTimeout(800);
    await swipe(page, { x: 195, y: 700 }, { x: 0, y: -500 });
    await page.waitForTimeout(1500);
    await tapText(page, 'Privacy Policy');
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.presented.length === 2);
    const policy = page.frameLocator('iframe');
    await policy.locator('#end').waitFor({ state: 'attached', timeout: 10000 });
    await page.waitForTimeout(800);  // the sheet settles
    const box = await page.locator('iframe').boundingBox();
    const from = { x: box.x + box.width / 2, y: box.y + box.height * 0.3 };
    const closes = (e) => e.type === 'screen' && e.fields.presented.length === 1;

    await policy.locator('html').evaluate(() => scrollTo(0, 300));
    await clearEvents(page);
    await swipe(page, from, { x: 0, y: 200 });
    assert.equal(await waitForEvent(page, closes, 1500).catch(() => null), null, 'scrolled down, the sheet stays');
    assert.ok(await policy.locator('html').evaluate(() => scrollY) < 300, 'the page scrolled back up');

    await policy.locator('html').evaluate(() => scrollTo(0, 0));
    await swipe(page, from, { x: 0, y: 400 });
    await waitForEvent(page, closes);
    await page.waitForTimeout(800);
    assert.equal(await page.locator('iframe').count(), 0, 'the frame went with its sheet');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// A phone's browser takes a background tab's WebGL context away; the app
// comes back drawing (on the CPU, in a fresh canvas) and answering touches.
test('a lost WebGL context leaves the app drawing and answering touches', async () => {
  const app = await openApp(browser, site, 'phone', 'seed=7&renderer=gpu');
  try {
    const { page } = app;
    await page.evaluate(() => {
      window.lostCanvas = Module.canvas;
      const gl = Module.canvas.getContext('webgl') || Module.canvas.getContext('webgl2');
      gl.getExtension('WEBGL_lose_context').loseContext();
    });
    await page.waitForFunction(() => Module.zimblePut?.canvas === document.getElementById('canvas') &&
      Module.zimblePut.canvas !== window.lostCanvas, null, { timeout: 10000 });
    await page.waitForTimeout(300);
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    const png = PNG.read(await page.screenshot());
    const green = ({ r, g, b }) => g > r + 60 && g > b + 60;
    assert.ok(anyPixel(png, boxAround(play, 3), green), 'the play button is drawn again');
    const p = centre(play);
    await page.touchscreen.tap(p.x, p.y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.includes('GamePickerViewController'));
    await page.waitForTimeout(700);  // the push settles
    await assertTextShows(page, 'the picker');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// The second launch asks for notifications; the browser's answer (granted
// here) must reach the app, which then adds its reminder.
test('the reminder is added once the browser grants notifications', async () => {
  const app = await openApp(browser, site, 'phone', 'seed=7', ['notifications']);
  try {
    const { page } = app;
    // The first launch is counted in the settings store, which must land first.
    await page.waitForFunction(() => (Module.zimbleStored || 0) > 0, null, { timeout: 10000 });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    await waitForEvent(page, (e) => e.type === 'notification' && e.fields.action === 'authorization');
    const added = await waitForEvent(page, (e) => e.type === 'notification' && e.fields.action === 'add');
    assert.equal(added.fields.id, 'ZimbleReminder');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});

// The page has no thread to decode a song on; the browser decodes it, and
// the song must still reach the speakers once a tap lets the audio start.
test('a launch with music on plays the saved song after the first tap', async () => {
  const app = await openApp(browser, site, 'phone');
  try {
    const { page } = app;
    await storeSettings(page, {
      playMusic: ['bool', true], savedSongName: ['string', 'CityLights.mp3'],
      'ShowNewMusicAlert-v5.0.0': ['bool', true],
    });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    const song = await waitForEvent(page, (e) => e.type === 'sound' && e.fields.mixer === 'music');
    assert.equal(song.fields.file, 'CityLights.mp3');
    await page.touchscreen.tap(195, 120);
    await page.waitForFunction(() => window.zimbleAudioPeak > 0.02, null, { timeout: 10000, polling: 50 });
    assert.ok(await page.evaluate(() => Module.zimbleDecodes?.next > 1), 'decoded by the browser');

    // Hidden (another app in front), the page is silent; shown, the song goes on.
    await setPageHidden(page, true);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', null, { timeout: 5000 });
    await page.evaluate(() => { window.zimbleAudioPeak = 0; });
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.zimbleAudioPeak), 0, 'nothing heard while hidden');
    await setPageHidden(page, false);
    await page.waitForFunction(() => window.zimbleAudioPeak > 0.02, null, { timeout: 10000, polling: 50 });
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});
