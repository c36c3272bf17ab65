// The heavy labels a station accepts, printed by the page itself: the real morvenkast_webview's
// page in Chromium draws each in its rasteriser's worker through the print road's own call
// (print-label), from the press to the stream the printer would get. The back end's three print
// calls are answered by the page's route so only the page's drawing is timed. Each label is
// printed RUNS times, after one label that warms the page up; the median and the longest are
// reported. Then the hostile suite's template of 100,000 texts is printed through the station's
// own print calls. Goals: each label under 500 ms on a busy machine, no print call over 1 s.
//   MORVENKAST_BUILD_DIR=build node bench/web_raster/page_labels.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openPage, root, startStation } from '../../tests/browser/support/station.mjs';

const RUNS = 7;
const GOAL_MS = 500;

const shared = JSON.parse(readFileSync(join(root, 'tests/support/refused_labels.json'), 'utf8')).cases;

/** A shared case's label, built as the rasterisers' tests build it (one element, values repeated). */
function sharedLabel(name) {
  const c = shared.find((entry) => entry.name === name);
  if (!c) throw new Error(`no shared case ${name}`);
  if (c.code128Digits !== undefined) {
    const element = { id: 'long', type: 'barcode', barcodeType: 'code128', x: 0, y: 0, w: 150, h: 30, value: '7'.repeat(c.code128Digits) };
    return { widthMm: 150, heightMm: 40, canvas: { width: 150, height: 40 }, elements: [element] };
  }
  const element = { ...c.element };
  for (const [key, times] of Object.entries(c.times ?? {})) element[key] = String(element[key]).repeat(times);
  return { widthMm: 58, heightMm: 40, canvas: { width: 58, height: 40 }, elements: [element] };
}

const packLabel = {
  widthMm: 58,
  heightMm: 40,
  canvas: { width: 464, height: 320 },
  elements: [
    { id: 'title', type: 'text', text: '{{ name }}', x: 10, y: 10, w: 300, h: 40, fontSize: 28, fontWeight: 'bold', fontFamily: 'Inter' },
    { id: 'qr', type: 'barcode', barcodeType: 'qr', value: '{{code}}', x: 330, y: 10, w: 120, h: 120 },
    { id: 'ean', type: 'barcode', barcodeType: 'ean13', value: '4600000000008', x: 10, y: 200, w: 300, h: 100 },
  ],
};

/** A label of the symbols, each over the whole label (where a symbol fits it, it fits there). */
function symbols(...elements) {
  return {
    widthMm: 58,
    heightMm: 40,
    canvas: { width: 58, height: 40 },
    elements: elements.map(([barcodeType, value], i) => ({ id: `s${i}`, type: 'barcode', barcodeType, value, x: 0, y: 0, w: 58, h: 40 })),
  };
}

const labels = [
  ['the pack label (a text, a QR code, an EAN-13)', packLabel],
  ...['one Aztec code of 3,067 letters', 'one Data Matrix of 3,116 digits', 'one PDF417 of 1,000 letters', 'a Code 128 of 80 digits'].map((name) => [name, sharedLabel(name)]),
  // The most of each kind the page's drawing budget lets through on one label.
  ['four PDF417 codes of 1,000 letters, each of another letter', symbols(...['A', 'B', 'C', 'D'].map((letter) => ['pdf417', letter.repeat(1000)]))],
  ['a Data Matrix of 3,116 digits and one of 780', symbols(['datamatrix', '7'.repeat(3116)], ['datamatrix', '8'.repeat(780)])],
  ['an Aztec code of 3,066 letters, stops and spaces and a Data Matrix of 780 digits', symbols(['aztec', 'A. '.repeat(1022)], ['datamatrix', '8'.repeat(780)])],
];

const station = await startStation();
const browser = await launchBrowser();
try {
  const { page } = await openPage(browser, station.pageUrl());
  await page.locator('[data-tab-id="weighing"]').waitFor();
  const answer = (value) => ({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
  let sent = 0;
  await page.route('**/ipc/desktop_printer_plan_backend', (route) => route.fulfill(answer({ ready: true, printTarget: 'label-roll', backend: 'bench' })));
  await page.route('**/ipc/desktop_printer_plan_generation', (route) => route.fulfill(answer({ nativeEligible: false, effectiveProtocol: 'epl' })));
  await page.route('**/ipc/desktop_printer_send_fallback_raw', (route) => {
    sent += 1;
    return route.fulfill(answer(null));
  });
  const config = { id: 'bench', connection: 'tcp', ip: '127.0.0.1', protocol: 'epl', dpi: 203 };
  // The page's first label of a start waits for its drawing to warm up; that wait is the first
  // label's own benchmark, not this one's.
  await page.evaluate(([labelDoc, printerConfig]) => window.desktopBridge.invoke('print-label', { labelDoc, data: { name: 'Сыр', code: 'LOT-1' }, printerConfig }), [packLabel, config]);
  let over = 0;
  console.log(`${'median'.padStart(9)} ${'longest'.padStart(9)}  label (page, print-label, ${RUNS} runs)`);
  for (const [name, doc] of labels) {
    const times = [];
    for (let run = 0; run < RUNS; run += 1) {
      const before = sent;
      const { printed, ms } = await page.evaluate(async ([labelDoc, printerConfig]) => {
        const started = performance.now();
        const printed = await window.desktopBridge.invoke('print-label', { labelDoc, data: { name: 'Сыр 45%', code: 'LOT-7' }, printerConfig });
        return { printed, ms: performance.now() - started };
      }, [doc, config]);
      if (printed !== true || sent !== before + 1) throw new Error(`${name}: the page did not print it (${JSON.stringify(printed)})`);
      times.push(ms);
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(RUNS / 2)];
    const longest = times[RUNS - 1];
    if (longest > GOAL_MS) over += 1;
    console.log(`${median.toFixed(1).padStart(6)} ms ${longest.toFixed(1).padStart(6)} ms  ${name}${longest > GOAL_MS ? `  over ${GOAL_MS} ms` : ''}`);
  }
  if (over > 0) console.log(`${over} label(s) over ${GOAL_MS} ms`);

  // The hostile suite's template of 100,000 texts, printed by the page through the station's own
  // print calls (no route answers them now): the press ends in a refusal, each call within 1 s.
  await page.unrouteAll();
  const calls = [];
  page.on('requestfinished', (request) => {
    const command = /\/ipc\/(desktop_printer_[a-z_]+)/.exec(request.url())?.[1];
    if (command) calls.push({ command, ms: request.timing().responseEnd });
  });
  const hostile = {
    widthMm: 58,
    heightMm: 40,
    canvas: { width: 58, height: 40, dpi: 203 },
    elements: Array.from({ length: 100_000 }, (_, i) => ({ type: 'text', id: `t${i}`, x: 2, y: 2, w: 54, h: 6, fontSize: 3, text: '{{name}}' })),
  };
  for (let run = 0; run < 3; run += 1) {
    calls.length = 0;
    const { printed, ms } = await page.evaluate(async ([labelDoc, printerConfig]) => {
      const started = performance.now();
      const printed = await window.desktopBridge.invoke('print-label', { labelDoc, data: { name: 'Продукт 1' }, printerConfig }).catch((error) => String(error));
      return { printed, ms: performance.now() - started };
    }, [hostile, { ...config, port: 9 }]);
    const longest = Math.max(0, ...calls.map((call) => call.ms));
    console.log(`${ms.toFixed(1).padStart(6)} ms  the template of 100,000 texts, ${printed === true ? 'printed' : 'refused'}; ${calls.length} print call(s), the longest ${longest.toFixed(1)} ms${longest > 1000 ? '  over 1 s' : ''}`);
  }
} finally {
  await browser.close();
  await station.stop();
}
