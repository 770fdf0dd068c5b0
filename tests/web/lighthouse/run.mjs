// Lighthouse's audit (mobile preset: a mid-range phone, slow 4G and a 4x
// slower CPU, simulated) of the browser build served on 127.0.0.1, in
// Debian's Chromium. Run by tools/web-lighthouse.sh after tools/web.sh.
//
// The app reaches two hosts of its own configuration: the promotion host
// (the teaser on the home screen) and the usage-signal service. Here there
// is no DNS, so each would fail and the audit would count a failure a real
// visitor never sees. Chromium is told to resolve those names to a local
// HTTPS server of this script's, with a certificate made for them and
// trusted by its key alone in this browser, which answers as those services
// do (the teaser page, signals taken), cross-origin headers included. The
// page itself runs as shipped, without any test query.
//
//   node run.mjs [--runs N] [--trace FILE] [--gpu-compositing]
//                                          figures of each run and their median
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import { chromiumPath, gpuCompositing, serveSite } from '../harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const configuration = JSON.parse(fs.readFileSync(path.join(here, '..', '..', '..', 'resources', 'Configuration.json')));

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const runs = Number(option('--runs', '3'));
const traceFile = option('--trace', '');

// A key and certificate for `hosts`, made for this run; and the hash of its
// public key, which is what Chromium is told to trust.
function certificateFor(hosts) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zimble-lighthouse-'));
  try {
    const key = path.join(dir, 'key.pem'), cert = path.join(dir, 'cert.pem');
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
      '-nodes', '-keyout', key, '-out', cert, '-days', '1', '-subj', `/CN=${hosts[0]}`,
      '-addext', `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(',')}`], { stdio: 'ignore' });
    const pem = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
    const spki = new crypto.X509Certificate(pem.cert).publicKey.export({ type: 'spki', format: 'der' });
    return { ...pem, spkiHash: crypto.createHash('sha256').update(spki).digest('base64') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The promotion host's two pages and the signal service's endpoint, as a
// browser on another site reaches them (CORS).
async function serveServices(certificate) {
  const served = { promotion: 0, signals: 0 };
  const teaser = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>New</title></head>' +
    '<body style="margin:0;background:#ffcc00"><p style="margin:0;font:20px sans-serif">New: Fizzfin!</p></body></html>';
  const server = https.createServer(certificate, (request, response) => {
    const headers = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'content-type' };
    const name = new URL(request.url, 'https://x').pathname;
    if (request.method === 'OPTIONS') {
      response.writeHead(204, { ...headers, 'access-control-allow-methods': 'GET, POST' }).end();
    } else if (/^\/qg-promo-page\/v4\/(small|full)\.html$/.test(name)) {
      served.promotion++;
      response.writeHead(200, { ...headers, 'content-type': 'text/html; charset=utf-8' }).end(teaser);
    } else if (request.method === 'POST') {
      served.signals++;
      request.resume();
      request.on('end', () => response.writeHead(204, headers).end());
    } else {
      response.writeHead(404, headers).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const close = () => { server.close(); server.closeAllConnections(); };
  return Object.assign(served, { port: server.address().port, close });
}

const metricIds = {
  FCP: 'first-contentful-paint', LCP: 'largest-contentful-paint', TBT: 'total-blocking-time',
  TTI: 'interactive', SI: 'speed-index', CLS: 'cumulative-layout-shift',
};
// Of the runs that measured it.
const median = (values) => {
  const measured = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  return measured.length ? measured[measured.length >> 1] : NaN;
};

function summary(lhr) {
  const scores = Object.fromEntries(Object.entries(lhr.categories).map(([id, c]) => [id, c.score]));
  const metrics = Object.fromEntries(Object.entries(metricIds).map(([name, id]) => [name, lhr.audits[id].numericValue]));
  return { scores, metrics };
}

function printRun(index, lhr) {
  const { scores, metrics } = summary(lhr);
  for (const [name, id] of Object.entries(metricIds)) {
    if (metrics[name] === undefined) {
      console.log(`run ${index}: no ${name}: ${lhr.audits[id].errorMessage || lhr.audits[id].explanation || 'not measured'}`);
      metrics[name] = NaN;
    }
  }
  const s = (id) => (scores[id] ?? NaN).toFixed(2);
  const ms = (v) => (v / 1000).toFixed(1) + ' s';
  console.log(`run ${index}: performance ${s('performance')}, accessibility ${s('accessibility')}, ` +
    `best practices ${s('best-practices')}, SEO ${s('seo')}; FCP ${ms(metrics.FCP)}, LCP ${ms(metrics.LCP)}, ` +
    `TBT ${metrics.TBT.toFixed(0)} ms, TTI ${ms(metrics.TTI)}, SI ${ms(metrics.SI)}, CLS ${metrics.CLS.toFixed(3)}`);
}

// What the report says to look at: the audits that did not pass, with their
// figures, and the longest main-thread tasks.
function printFindings(lhr) {
  const failing = Object.values(lhr.audits)
    .filter((a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'manual')
    .sort((a, b) => a.score - b.score);
  for (const a of failing) console.log(`  not passed: ${a.id} (${a.score}) ${a.title}${a.displayValue ? ': ' + a.displayValue : ''}`);
  const tasks = lhr.audits['long-tasks']?.details?.items || [];
  for (const t of tasks.slice(0, 8))
    console.log(`  long task: ${t.duration.toFixed(0)} ms at ${t.startTime.toFixed(0)} ms, ${path.basename(t.url)}`);
  const lcp = (lhr.audits['largest-contentful-paint-element']?.details?.items || [])
    .flatMap((table) => table.items || []).find((item) => item.node)?.node;
  if (lcp) console.log(`  largest contentful paint: ${lcp.nodeLabel} (${lcp.snippet})`);
  for (const e of lhr.audits['errors-in-console']?.details?.items || [])
    console.log(`  console error: ${e.description} (${e.sourceLocation?.url || e.source})`);
}

const hosts = [configuration.promotionHost, new URL(configuration.analyticsEndpoint).hostname];
const certificate = certificateFor(hosts);
const services = await serveServices(certificate);
const site = await serveSite();
const flags = [
  '--headless=new', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-default-apps',
  // No GPU here: WebGL in software (SwiftShader), as the browser test runs
  // it. Chromium then composites the page in software too, reading every
  // WebGL frame back on the page's main thread (its "Commit", about 20 ns a
  // pixel here whatever the page draws, a step a phone's GPU compositor
  // does not take). --gpu-compositing composites on the same software GL
  // as a phone's browser does on its GPU, so the main thread carries what
  // it carries there; headless Chromium then often reports no largest
  // paint at all.
  '--enable-unsafe-swiftshader',
  ...(process.argv.includes('--gpu-compositing') ? gpuCompositing : []),
  `--host-resolver-rules=${hosts.map((h) => `MAP ${h} 127.0.0.1:${services.port}`).join(', ')}`,
  `--ignore-certificate-errors-spki-list=${certificate.spkiHash}`,
];
// Chromium does not start as root with its sandbox on.
if (process.getuid?.() === 0) flags.push('--no-sandbox');

const results = [];
try {
  for (let i = 1; i <= runs; ++i) {
    const chrome = await chromeLauncher.launch({ chromePath: chromiumPath, chromeFlags: flags, logLevel: 'silent' });
    try {
      const result = await lighthouse(`${site.url}index.html`, { port: chrome.port, output: 'json', logLevel: 'error' });
      if (result.lhr.runtimeError) console.log(`run ${i}: ${result.lhr.runtimeError.code} ${result.lhr.runtimeError.message}`);
      for (const w of result.lhr.runWarnings) console.log(`run ${i}: warning: ${w}`);
      printRun(i, result.lhr);
      results.push(result);
    } finally {
      await chrome.kill();
    }
  }
} finally {
  site.close();
  services.close();
}

const summaries = results.map((r) => summary(r.lhr));
const categories = Object.keys(summaries[0].scores);
console.log(`median of ${runs}: ` + [
  ...categories.map((id) => `${id} ${median(summaries.map((s) => s.scores[id])).toFixed(2)}`),
  ...Object.keys(metricIds).map((m) => `${m} ${median(summaries.map((s) => s.metrics[m])).toFixed(m === 'CLS' ? 3 : 0)}`),
].join(', ') + ' (times in ms)');
console.log(`promotion pages served ${services.promotion}, signal batches taken ${services.signals}`);
// The run whose performance is the median one, looked at closer.
const middle = results.map((r, i) => [r.lhr.categories.performance.score ?? -1, i]).sort((a, b) => a[0] - b[0])[results.length >> 1][1];
printFindings(results[middle].lhr);
if (traceFile) fs.writeFileSync(traceFile, JSON.stringify(results[middle].artifacts.Trace ?? results[middle].artifacts.traces?.defaultPass));
