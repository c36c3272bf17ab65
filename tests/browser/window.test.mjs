// The station in its own window: the real morvenkast_webview on Xvfb with the Qt WebEngine it
// ships with, an engine older than the Chromium the other browser tests use. The walk goes over
// the production screen and its dialogs, the settings and the print queue, and reads colours and
// sizes from the window's engine itself. A style that engine cannot use (it drops a colour, a
// size or a layout silently) shows there as a difference from the same page in Debian's
// Chromium, or as a main action that cannot be seen at all.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer, Server } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query, zplPrinter } from './support/backend.mjs';
import { holdPort, startArmedPrinter, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { STILL_ANIMATIONS, artifactsDir, launchBrowser, openPage, screenshot } from './support/station.mjs';
import { startWindowStation } from './support/window.mjs';

// What the walk reads: [selector, how many parents up] per element.
const ELEMENTS = {
  weighing: {
    'print button': ['[data-testid="print"]', 0],
    'close-box button': ['[data-testid="close-box"]', 0],
    'active rail entry': ['[data-tab-id="weighing"]', 0],
    'rail entry': ['[data-tab-id="settings"]', 0],
    'scale status chip': ['[data-testid="scale-status"]', 0],
    'printer status chip': ['[data-testid="printer-status"]', 0],
  },
  fixedWeight: {
    'chosen run mode': ['[data-testid="fixed-weight-page"] [role="tab"][aria-selected="true"]', 0],
    'run button': ['[data-testid="run"]', 0],
  },
  printJob: {
    'task print button': ['[data-testid="print-job-page"] [data-testid="print"]', 0],
    'task close-box button': ['[data-testid="print-job-page"] [data-testid="close-box"]', 0],
  },
  alert: {
    'alert dialog': ['[role="dialog"]', 0],
    'alert backdrop': ['[role="dialog"]', 1],
    'alert OK button': ['[role="dialog"] > button', 0],
  },
  keypad: {
    'keypad OK button': ['[role="dialog"] > button', 0],
    'keypad digit': ['[role="dialog"] .grid > button', 0],
  },
  settings: {
    'chosen language': ['[data-lang="ru"]', 0],
    'other language': ['[data-lang="en"]', 0],
    'active rail entry in settings': ['[data-tab-id="settings"]', 0],
  },
  queue: {
    'chosen queue filter': ['[data-filter="attention"]', 0],
    'queue filter': ['[data-filter="all"]', 0],
    'attention status chip': ['[data-testid="job-state"]', 0],
    'queue refresh button': ['[data-testid="queue-refresh"]', 0],
  },
  accepted: {
    'accepted status chip': ['[data-testid="job-state"]', 0],
  },
  products: {
    'product search icon': ['[data-page="products"] label > svg', 0],
    'product search field': ['[data-page="products"] label > input', 0],
  },
};

// The main actions and markers: each must stand out from its own background.
const MUST_STAND_OUT = [
  'print button',
  'run button',
  'task print button',
  'active rail entry',
  'alert OK button',
  'keypad OK button',
  'chosen language',
  'active rail entry in settings',
  'chosen queue filter',
  'scale status chip',
  'printer status chip',
  'attention status chip',
  'accepted status chip',
];

// Runs in the page: computed colours as sRGB bytes (through a canvas, so that either engine's
// notation compares) and the element's box.
function measure(elements) {
  const canvas = document.createElement('canvas');
  canvas.width = 1;
  canvas.height = 1;
  const context = canvas.getContext('2d');
  const rgba = (colour) => {
    context.clearRect(0, 0, 1, 1);
    context.fillStyle = colour;
    context.fillRect(0, 0, 1, 1);
    return Array.from(context.getImageData(0, 0, 1, 1).data);
  };
  const out = {};
  for (const [name, [selector, up]] of Object.entries(elements)) {
    let element = document.querySelector(selector);
    for (let i = 0; element && i < up; i += 1) element = element.parentElement;
    if (!element) {
      out[name] = null;
      continue;
    }
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    const parent = element.parentElement.getBoundingClientRect();
    out[name] = {
      top: Math.round(box.top - parent.top),
      background: rgba(style.backgroundColor),
      text: rgba(style.color),
      width: Math.round(box.width),
      height: Math.round(box.height),
      fontSize: style.fontSize,
      fontWeight: style.fontWeight,
      display: style.display,
    };
  }
  return out;
}

// Loopback ports where nothing listens, each held until this file's tests have ended: a port let
// go could be another test's listener by the time the station connects to it.
const refusingHolds = [];
async function refusingPort() {
  const hold = await holdPort();
  refusingHolds.push(hold);
  return hold.port;
}
after(() => Promise.all(refusingHolds.map((hold) => hold.release())));

const present = (selector) => document.querySelector(selector) !== null;

// A wait that times out says what the page showed then: the screen's words tell why it waited.
async function waitFor(page, selector, what = selector) {
  try {
    await waitUntil(() => page.evaluate((s) => document.querySelector(s) !== null, selector), what, 15_000);
  } catch (error) {
    const shown = await page.evaluate(() => document.body?.innerText ?? '').catch((e) => `(no page: ${e.message})`);
    error.message += `; the page showed: ${shown.replace(/\s+/g, ' ').slice(0, 1500)}`;
    throw error;
  }
}

async function waitForText(page, selector, text) {
  await waitUntil(
    () => page.evaluate(([s, t]) => document.querySelector(s)?.textContent.includes(t) ?? false, [selector, text]),
    `${selector} saying "${text}"`,
    15_000,
  );
}

/** Waits until the open dialog has finished its opening animation (it is measured at rest). */
async function waitForDialog(page, what) {
  await waitUntil(() => page.evaluate(() => document.querySelector('[role="dialog"]')?.getAnimations().length === 0), what, 15_000);
}

async function click(page, selector) {
  await page.evaluate((s) => {
    const element = document.querySelector(s);
    if (!element) throw new Error(`no ${s}`);
    element.click();
  }, selector);
}

/** The walk over the screens; answers what it read on each. */
async function walk(page, station, printer, scale) {
  const seen = {};
  // The scale repeats no unchanged reading, and the page prints only a reading it showed: the
  // load changes once the page is open.
  await waitForText(page, '[data-testid="weighing-page"] [data-testid="scale-status"]', 'Подключено');
  scale.set(scale.weight === 1.25 ? 1.26 : 1.25);
  await waitFor(page, '[data-testid="weighing-page"] [data-testid="print"]:not([disabled])', 'the weighing screen ready to print');
  // The chips are read once the devices' state has settled, the same in either engine.
  await waitForText(page, '[data-testid="weighing-page"] [data-testid="scale-status"]', 'Подключено');
  await waitForText(page, '[data-testid="weighing-page"] [data-testid="printer-status"]', 'Принтер готов');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.weighing));

  // Nothing printed yet on this page: the reprint warns.
  await click(page, '[data-testid="reprint"]');
  await waitFor(page, '[data-testid="station-alert"]', 'the warning dialog');
  await waitForDialog(page, 'the warning dialog at rest');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.alert));
  await click(page, '[role="dialog"] > button');
  await waitUntil(async () => !(await page.evaluate(present, '[role="dialog"]')), 'the warning dialog closed', 15_000);

  await click(page, '[data-testid="batch"]');
  await waitFor(page, '[data-testid="keypad-display"]', 'the batch keypad');
  await waitForDialog(page, 'the batch keypad at rest');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.keypad));
  await click(page, '[role="dialog"] > button');
  await waitUntil(async () => !(await page.evaluate(present, '[role="dialog"]')), 'the keypad closed', 15_000);

  await click(page, '[data-testid="print"]');
  await waitFor(page, '[data-testid="last-printed"]', 'the printed pack');

  await click(page, '[data-tab-id="fixedWeight"]');
  await waitFor(page, '[data-testid="mode-count"]', 'the fixed-weight screen');
  await click(page, '[data-testid="mode-count"]');
  await waitFor(page, '[data-testid="run"]', 'the counted run');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.fixedWeight));

  // The task screen shares the action row's width with its task list.
  await click(page, '[data-tab-id="printJob"]');
  await waitFor(page, '[data-testid="job-501"] button', 'the imported task');
  await click(page, '[data-testid="job-501"] button');
  // Readings count on the shown screen only: the task screen waits for one of its own.
  scale.set(scale.weight === 1.25 ? 1.26 : 1.25);
  await waitFor(page, '[data-testid="print-job-page"] [data-testid="print"]:not([disabled])', 'the task ready to print');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.printJob));

  await click(page, '[data-tab-id="settings"]');
  await waitFor(page, '[data-lang="ru"][aria-pressed="true"]', 'the language choice');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.settings));

  // The job sent to a refusing printer needs attention; the walk's own print was accepted.
  await click(page, '[data-tab-id="printQueue"]');
  await waitFor(page, '[data-filter="attention"][aria-selected="true"]');
  await waitFor(page, '[data-testid="job-state"]', 'a job needing attention');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.queue));
  await click(page, '[data-filter="accepted"]');
  await waitFor(page, '[data-filter="accepted"][aria-selected="true"]');
  await waitFor(page, '[data-testid="job-state"]', 'an accepted job');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.accepted));
  // A label printed meanwhile reaches the shown list (the queue's own event updates it).
  const count = () => page.evaluate(() => document.querySelectorAll('[data-job-id]').length);
  const shown = await count();
  await command(station, 'desktop_printer_send_raw', { payload: { config: zplPrinter('pack', 'Pack printer', printer.port), dataBase64: Buffer.from('^XA^XZ').toString('base64') } });
  await waitUntil(async () => (await count()) > shown, 'the new job in the shown queue', 15_000);

  await click(page, '[data-tab-id="products"]');
  await waitFor(page, '[data-page="products"] label > svg', 'the product search');
  Object.assign(seen, await page.evaluate(measure, ELEMENTS.products));
  return seen;
}

function luminance([r, g, b]) {
  const linear = (c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The window's colour fallbacks are the newer notation's colours rounded into sRGB.
const COLOUR_TOLERANCE = 6;

describe('the station window on its own engine', () => {
  let window;
  let printer;
  let scale;
  let browser;
  let skip;
  const errors = [];

  before(async () => {
    // A printer that answers its status query as a ready ZPL printer does: the chip says ready
    // only on such an answer.
    [printer, scale] = await Promise.all([startArmedPrinter(), startTcpScale()]);
    printer.answerStatus();
    window = await startWindowStation();
    if (window.skip) {
      skip = window.skip;
      return;
    }
    // The reload below cuts off what the first load still has on its way (its calls, its event
    // stream), and the first page reports each as failed before its context is cleared: what it
    // says once the reload began is the reload's doing; what it said before still counts.
    let reloading = false;
    let cleared;
    const firstPageGone = new Promise((resolve) => (cleared = resolve));
    const seen = (text) => {
      if (!reloading) errors.push(text);
    };
    window.page.on((method, params) => {
      if (method === 'Runtime.executionContextsCleared' && reloading) {
        reloading = false;
        cleared();
      }
      if (method === 'Runtime.exceptionThrown') seen(params.exceptionDetails.exception?.description ?? params.exceptionDetails.text);
      if (method === 'Runtime.consoleAPICalled' && params.type === 'error') seen(params.args.map((arg) => arg.value ?? arg.description).join(' '));
      if (method === 'Log.entryAdded' && params.entry.level === 'error') seen(`${params.entry.source}: ${params.entry.text}`);
    });
    await window.page.send('Runtime.enable');
    await window.page.send('Log.enable');
    await window.page.send('Page.enable');
    await prepareStation(window.station, printer, scale);
    // The automatic print would race the walk's own print; the walk prints by hand.
    const config = await command(window.station, 'desktop_get_printer_config');
    await command(window.station, 'desktop_save_printer_config', { payload: { ...config, autoPrintOnStable: false } });
    scale.set(1.25);
    const task = join(window.station.dataDir, 'task.mkj');
    writeFileSync(task, JSON.stringify({ type: 'PRINT_JOB', jobs: [{ job_id: 501, nomenclature_id: 1, nomenclature_name: 'Сыр Российский 45%', nomenclature_article: '460001', quantity: 5, quantity_unit: 'pcs', batch_number: 'B-17' }] }));
    await command(window.station, 'desktop_import_print_job_file', { payload: task });
    // A label for a printer that refuses it: the queue has a job that needs attention.
    const refused = await command(window.station, 'desktop_printer_send_raw', {
      payload: { config: zplPrinter('refused', 'Refusing printer', await refusingPort()), dataBase64: Buffer.from('^XA^XZ').toString('base64') },
    }).then(
      () => 'sent',
      () => 'refused',
    );
    assert.equal(refused, 'refused');
    // The page opened before the station had its data: it starts again on it, and its first
    // load's errors are seen too.
    // From the reload on, the window's animations are stilled as the reference page's are.
    await window.page.send('Page.addScriptToEvaluateOnNewDocument', { source: STILL_ANIMATIONS });
    reloading = true;
    await window.page.send('Page.reload', { ignoreCache: true });
    await firstPageGone;
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await window?.stop?.();
    await printer?.close();
    await scale?.close();
  });

  it('shows the main actions, dialogs, settings and queue as a current Chromium does, without script errors', async (t) => {
    if (skip) return t.skip(skip);
    const engine = await window.page.evaluate(() => [navigator.userAgent, innerWidth, innerHeight]);
    t.diagnostic(`window engine: ${engine[0]}, ${engine[1]} × ${engine[2]}`);
    const inWindow = await walk(window.page, window.station, printer, scale);
    const shot = await window.page.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(artifactsDir, 'window-print-queue.png'), Buffer.from(shot.data, 'base64'));

    // Повтор repeats the station's last pack label, whichever page printed it: the packs of the
    // window's walk are deleted, so the second page has no label to repeat either and warns.
    for (const { id } of await query(window.station, "SELECT id FROM pack WHERE status != 'Deleted'")) {
      await command(window.station, 'desktop_delete_pack', { payload: id });
    }
    const { page, context } = await openPage(browser, window.station.pageUrl());
    await page.setViewportSize({ width: engine[1], height: engine[2] });
    const inChromium = await walk(page, window.station, printer, scale);
    await screenshot(page, 'window-reference-print-queue');
    // The window is a page like any other: while the newer page works the station it watches,
    // and once that page is closed it takes the work back by itself.
    await waitForText(window.page, '[data-testid="work-elsewhere"]', 'Станция работает в другом окне');
    const packsBefore = await query(window.station, 'SELECT id FROM pack');
    const refused = await window.page.evaluate(() =>
      window.desktopBridge
        .invoke('record-pack', { number: 'W-1', box_number: '1', nomenclature_id: 1, weight_netto: 0.45, weight_brutto: 0.5, barcode_value: 'BC-W-1', request_key: 'w-1' })
        .then(
          () => 'recorded',
          (error) => error.message,
        ),
    );
    assert.equal(refused, 'Станция работает в другом окне');
    assert.deepEqual(await query(window.station, 'SELECT id FROM pack'), packsBefore);
    // Closed, it says so as it goes.
    await page.close();
    await context.close();
    await waitFor(window.page, '[data-testid="weighing-page"] [data-testid="print"]', 'the weighing screen of the window working again');
    assert.equal(await window.page.evaluate(() => document.querySelector('[data-testid="work-elsewhere"]')), null);

    // Every fault is listed, so one run shows all that the engine does differently.
    const problems = errors.map((text) => `script error in the window: ${text}`);
    for (const name of MUST_STAND_OUT) {
      const seen = inWindow[name];
      if (!seen) continue;
      if (seen.background[3] !== 255) problems.push(`${name}: background rgba ${seen.background} is not opaque`);
      const ratio = contrast(seen.text, seen.background);
      if (ratio < 3) problems.push(`${name}: text rgba ${seen.text} on rgba ${seen.background} has contrast ${ratio.toFixed(2)}`);
    }
    for (const [name, reference] of Object.entries(inChromium)) {
      const seen = inWindow[name];
      assert.ok(reference, `${name} is shown in Chromium`);
      if (!seen) {
        problems.push(`${name}: not shown in the window`);
        continue;
      }
      for (const key of ['background', 'text']) {
        if (seen[key].some((v, i) => Math.abs(v - reference[key][i]) > COLOUR_TOLERANCE)) {
          problems.push(`${name} ${key}: rgba ${seen[key]} in the window, ${reference[key]} in Chromium`);
        }
      }
      for (const key of ['top', 'width', 'height']) {
        if (Math.abs(seen[key] - reference[key]) > 1) problems.push(`${name} ${key}: ${seen[key]} in the window, ${reference[key]} in Chromium`);
      }
      for (const key of ['fontSize', 'fontWeight', 'display']) {
        if (seen[key] !== reference[key]) problems.push(`${name} ${key}: ${seen[key]} in the window, ${reference[key]} in Chromium`);
      }
    }
    assert.deepEqual(problems, []);
  });

  it("prints none of the engine's own start-up notes", (t) => {
    if (skip) return t.skip(skip);
    // The remote debugging lines are this test's own doing.
    const lines = window.output.split('\n').filter((line) => line.trim() !== '' && !/DevTools listening|Remote debugging server/.test(line));
    // Chromium's own error lines (the GPU process starting again on a machine without a GPU:
    // "…:ERROR:command_buffer_proxy_impl.cc(126)] … Failed to send GpuControl.CreateCommandBuffer")
    // are notes for its developers too.
    const engineNotes = lines.filter((line) => /Sandboxing disabled|qt\.webenginecontext|Init Parameters|GL Type|QSG RHI Backend|:ERROR:[\w.]+\.cc\(\d+\)\]/.test(line));
    assert.deepEqual(engineNotes, [], `the station printed:\n${lines.join('\n')}`);
  });
});

// A kiosk station starts its window on a bare X server, with no window manager to make it full
// screen: the window must take the screen's size itself, whatever the screen.
describe('the station window on bare X servers of any size', () => {
  for (const [width, height] of [
    [1024, 600],
    [1024, 768],
    [1920, 1080],
  ]) {
    it(`fills a ${width} × ${height} screen with every main action inside it`, async (t) => {
      const [printer, scale] = await Promise.all([startLoopbackPrinter(), startTcpScale()]);
      const window = await startWindowStation({ width, height });
      try {
        if (window.skip) return t.skip(window.skip);
        await prepareStation(window.station, printer, scale);
        await command(window.station, 'desktop_printer_send_raw', {
          payload: { config: zplPrinter('refused', 'Refusing printer', await refusingPort()), dataBase64: Buffer.from('^XA^XZ').toString('base64') },
        }).catch(() => 'refused');
        await window.page.send('Page.reload', { ignoreCache: true });
        await waitFor(window.page, '[data-testid="weighing-page"] [data-testid="print"]', 'the weighing screen');
        const outside = (selectors) =>
          window.page.evaluate(
            ([list, w, h]) =>
              list.flatMap((selector) => {
                const element = document.querySelector(selector);
                if (!element) return [`${selector}: not shown`];
                const box = element.getBoundingClientRect();
                const inside = box.left >= 0 && box.top >= 0 && box.right <= w && box.bottom <= h && box.width > 0;
                return inside ? [] : [`${selector}: ${Math.round(box.left)},${Math.round(box.top)} to ${Math.round(box.right)},${Math.round(box.bottom)}`];
              }),
            [selectors, width, height],
          );
        const size = await window.page.evaluate(() => [innerWidth, innerHeight, screen.width, screen.height]);
        assert.deepEqual(size, [width, height, width, height], 'the page fills the screen');
        const weighing = ['print', 'close-box', 'reprint', 'pallet-sheet', 'delete-items', 'batch', 'marking-date'].map((id) => `[data-testid="weighing-page"] [data-testid="${id}"]`);
        const weighingShot = await window.page.send('Page.captureScreenshot', { format: 'png' });
        writeFileSync(join(artifactsDir, `window-bare-${width}x${height}-weighing.png`), Buffer.from(weighingShot.data, 'base64'));
        assert.deepEqual(await outside(weighing), []);
        await click(window.page, '[data-tab-id="fixedWeight"]');
        await waitFor(window.page, '[data-testid="mode-count"]', 'the fixed-weight screen');
        await click(window.page, '[data-testid="mode-count"]');
        await waitFor(window.page, '[data-testid="run"]', 'the counted run');
        assert.deepEqual(await outside(['[data-testid="run"]', '[data-testid="mode-count"]']), []);
        await click(window.page, '[data-tab-id="printQueue"]');
        await click(window.page, '[data-filter="all"]').catch(() => {});
        await waitFor(window.page, '[data-testid="job-state"]', 'the refused job in the queue');
        const queue = await window.page.evaluate(() =>
          [...document.querySelectorAll('[data-page="printQueue"] button')].filter((b) => b.offsetParent !== null).map((b, i) => {
            b.dataset.fitProbe = String(i);
            return `[data-fit-probe="${i}"]`;
          }),
        );
        assert.ok(queue.length >= 3, `queue buttons: ${queue.length}`);
        assert.deepEqual(await outside(queue), []);
        const shot = await window.page.send('Page.captureScreenshot', { format: 'png' });
        writeFileSync(join(artifactsDir, `window-bare-${width}x${height}.png`), Buffer.from(shot.data, 'base64'));
      } finally {
        await window.stop?.();
        await printer.close();
        await scale.close();
      }
    });
  }
});

/** The station's page renderers: the processes its engine's zygotes forked (pids, ascending). */
function rendererPids(stationPid) {
  const all = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const zygote = readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0').includes('--type=zygote');
      all.push({ pid: Number(name), ppid, zygote });
    } catch {
      // the process ended meanwhile
    }
  }
  const zygotes = all.filter((p) => p.ppid === stationPid && p.zygote).map((p) => p.pid);
  return all
    .filter((p) => zygotes.includes(p.ppid))
    .map((p) => p.pid)
    .sort((a, b) => a - b);
}

// What the memory killer or a renderer crash does to the window: its page's renderer ends while
// the station runs on. The window opens the page again by itself, and the page works the station.
describe('the station window whose page renderer ends', () => {
  it('opens the page again by itself, and the page prints as before', async (t) => {
    const [printer, scale] = await Promise.all([startArmedPrinter(), startTcpScale()]);
    printer.answerStatus();
    const window = await startWindowStation();
    try {
      if (window.skip) return t.skip(window.skip);
      await prepareStation(window.station, printer, scale);
      const config = await command(window.station, 'desktop_get_printer_config');
      await command(window.station, 'desktop_save_printer_config', { payload: { ...config, autoPrintOnStable: false } });
      scale.set(1.25);
      await window.page.send('Page.reload', { ignoreCache: true });
      await waitForText(window.page, '[data-testid="weighing-page"] [data-testid="scale-status"]', 'Подключено');

      const killed = rendererPids(window.pid);
      assert.ok(killed.length > 0, 'the window has a page renderer');
      for (const pid of killed) process.kill(pid, 'SIGKILL');
      // The window's word of it can reach this test after the new renderer runs on a busy
      // machine: it is waited for, not read at once.
      await waitUntil(() => /the window's page renderer was killed/.test(window.output), "the window's word of the renderer's end", 30_000);
      await waitUntil(
        () => {
          const now = rendererPids(window.pid);
          return now.length > 0 && now.every((pid) => !killed.includes(pid));
        },
        'a new renderer for the page',
        30_000,
      );

      // The page is back on the weighing screen (asked through its loading, when a question can
      // find no page to answer it) and prints a pack.
      const scaleShown = () =>
        window.page.evaluate(() => document.querySelector('[data-testid="weighing-page"] [data-testid="scale-status"]')?.textContent.includes('Подключено') ?? false).catch(() => false);
      await waitUntil(scaleShown, 'the weighing screen of the page opened again', 30_000);
      const before = printer.connections.filter((c) => c.bytes.includes('^XA')).length;
      // The print button is already free at 1.25: a press before the page has the new weight
      // would record the old load, and the page rightly stops naming that pack once more is on.
      scale.set(1.26);
      await waitForText(window.page, '[data-testid="weighing-page"] [data-testid="weight-gross"]', '1.260');
      await waitFor(window.page, '[data-testid="weighing-page"] [data-testid="print"]:not([disabled])', 'the weighing screen ready to print');
      await click(window.page, '[data-testid="weighing-page"] [data-testid="print"]');
      await waitFor(window.page, '[data-testid="last-printed"]', 'the printed pack');
      await waitUntil(() => printer.connections.filter((c) => c.bytes.includes('^XA')).length > before, 'the label at the printer', 15_000);
      const [{ n }] = await query(window.station, "SELECT COUNT(*) AS n FROM pack WHERE status != 'Deleted'");
      assert.equal(n, 1);
    } finally {
      await window.stop?.();
      await printer.close();
      await scale.close();
    }
  });
});

// Another program on the machine that binds, at once, every port this test process lets go of:
// under CI the C++ tests' stations and peers take ports beside the browser tests all the time.
// Each close() answers only once the port is taken again; the other program drops what connects.
function takeEveryReleasedPort() {
  const close = Server.prototype.close;
  const taken = [];
  Server.prototype.close = function closeAndLoseThePort(callback) {
    const port = this.address()?.port;
    return close.call(this, (...results) => {
      if (!port) return callback?.(...results);
      const other = createServer((socket) => socket.destroy());
      other.once('error', () => callback?.(...results));
      other.listen(port, '127.0.0.1', () => {
        taken.push(other);
        callback?.(...results);
      });
    });
  };
  return {
    taken,
    restore: async () => {
      Server.prototype.close = close;
      await Promise.all(taken.map((other) => new Promise((resolve) => close.call(other, resolve))));
    },
  };
}

describe('the station window beside other programs taking ports', () => {
  it('starts and serves its page while every port the test lets go of is taken at once', async (t) => {
    const neighbour = takeEveryReleasedPort();
    let window;
    try {
      window = await startWindowStation();
      if (window.skip) return t.skip(window.skip);
      // The window shows the page of the station the test talks to, and that station answers.
      const origin = new URL(window.station.baseUrl).origin;
      await waitUntil(async () => (await window.page.evaluate(() => location.origin)) === origin, `the window's page from ${origin}`, 15_000);
      const config = await command(window.station, 'desktop_get_printer_config');
      assert.equal(typeof config, 'object', JSON.stringify(config));
    } finally {
      await window?.stop?.();
      await neighbour.restore();
    }
  });
});
