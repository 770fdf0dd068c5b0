// The app in a real browser: Debian's headless Chromium with touch, driven
// through the DevTools protocol, on the site tools/web.sh builds.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { PNG } from './png.mjs';
import {
  centre, clearEvents, findNodes, launchBrowser, openApp, serveSite, tree, waitForEvent,
  waitForFirstFrame,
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

describe('phone', () => {
  let app;
  before(async () => { app = await openApp(browser, site, 'phone'); });
  after(async () => { await app?.context.close(); });

  test('the home screen draws its play and menu buttons over the background', async () => {
    const { page } = app;
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(size, [1170, 2532], 'the canvas is the page at its pixel ratio');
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

  test('a tap on play reaches the picker; Classic pops a dot with a sound', async () => {
    const { page } = app;
    const [play] = findNodes(await tree(page), 'QGPlayButton');
    const p = centre(play);
    await page.touchscreen.tap(p.x, p.y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.includes('GamePickerViewController'));
    assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running',
      'the first touch unlocked audio');

    await page.waitForTimeout(700);  // the push settles
    const classic = findNodes(await tree(page), 'GamePickerCell')
      .find((cell) => JSON.stringify(cell).includes('"text":"Classic"'));
    assert.ok(classic, 'the picker shows Classic');
    const c = centre(classic);
    await page.touchscreen.tap(c.x, c.y);
    await waitForEvent(page, (e) => e.type === 'screen' && e.fields.stack.at(-1) === 'ZBGameViewController');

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
    const stored = await page.evaluate(() => Module.zimbleStored || 0);
    assert.equal(await page.evaluate(() => Module.zimble.set('maxLevel', 'int', '17')), true);
    // The store writes once a burst has settled, then copies to IndexedDB.
    await page.waitForFunction((n) => (Module.zimbleStored || 0) > n, stored, { timeout: 10000 });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => Module.zimble.get('maxLevel', 'int')), 17);
  });
});

test('a tablet-sized page draws at its own size and pixel ratio', async () => {
  const app = await openApp(browser, site, 'tablet');
  try {
    const size = await app.page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(size, [1640, 2360]);
    const [play] = findNodes(await tree(app.page), 'QGPlayButton');
    assert.ok(play);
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
    const stored = await page.evaluate(() => Module.zimbleStored || 0);
    await page.evaluate(() => {
      Module.zimble.set('playMusic', 'bool', 'true');
      Module.zimble.set('savedSongName', 'string', 'CityLights.mp3');
      Module.zimble.set('ShowNewMusicAlert-v5.0.0', 'bool', 'true');
    });
    await page.waitForFunction((n) => (Module.zimbleStored || 0) > n, stored, { timeout: 10000 });
    await page.reload({ timeout: 30000 });
    await waitForFirstFrame(page);
    const song = await waitForEvent(page, (e) => e.type === 'sound' && e.fields.mixer === 'music');
    assert.equal(song.fields.file, 'CityLights.mp3');
    await page.touchscreen.tap(195, 120);
    await page.waitForFunction(() => window.zimbleAudioPeak > 0.02, null, { timeout: 10000, polling: 50 });
    assert.ok(await page.evaluate(() => Module.zimbleDecodes?.next > 1), 'decoded by the browser');
    assert.deepEqual(app.problems, []);
  } finally {
    await app.context.close();
  }
});
