// The station on a real line, at the two smallest screens it ships for (1024×768, 1280×800) in
// Russian and German: no pack from the simulator, printers that count as set up when saved, a
// print outcome the badge tells truthfully, a scale loss that blocks nothing, a scale form that
// refuses empty fields, and screens whose every control lies inside the window and uncovered.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, query, zplPrinter } from './support/backend.mjs';
import { holdPort, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, newStillContext, screenshot, startStation } from './support/station.mjs';
import { importDocument, stationDocument } from './support/station_data.mjs';

const VIEWPORTS = [
  { width: 1024, height: 768 },
  { width: 1280, height: 800 },
];
const LANGUAGES = ['ru', 'de'];
// The layout holds in every language the station speaks.
const ALL_LANGUAGES = ['ru', 'de', 'en', 'uk'];
const COMBINATIONS = VIEWPORTS.flatMap((viewport) => LANGUAGES.map((lang) => ({ viewport, lang })));

const OPERATOR = { uuid: 'op-line', full_name: 'Анна Смирнова', short_code: '11' };

/** Texts the tests look for, per language. */
const TEXT = {
  ru: { stable: 'Стабильно', failedBadge: 'Не напечатано', notSetUp: 'принтер не настроен', lost: 'Связь с весами потеряна', simulator: 'симулятор весов', connected: /Подключено/, detail: /^Подробности: \S/ },
  de: { stable: 'Stabil', failedBadge: 'Nicht gedruckt', notSetUp: 'Drucker nicht eingerichtet', lost: 'Verbindung zur Waage unterbrochen', simulator: 'Waagensimulator', connected: /Verbunden/, detail: /^Details: \S/ },
};

const packs = (station) => query(station, 'SELECT id, number FROM pack ORDER BY id');

/** A fresh window of the given size and language, logged in as the line's operator. */
async function openLine(browser, station, { viewport, lang }) {
  // The page starts in the language saved in the station's settings, as an operator's switch
  // leaves it.
  await command(station, 'desktop_set_language', { payload: { language: lang } });
  const context = await newStillContext(browser, { viewport });
  const page = await context.newPage();
  const consoleErrors = [];
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  await page.goto(station.pageUrl());
  const operatorCard = page.locator(`[data-operator-uuid="${OPERATOR.uuid}"]`);
  const weighing = page.locator('[data-tab-id="weighing"]');
  await operatorCard.or(weighing).first().waitFor();
  if (await operatorCard.isVisible()) await operatorCard.click();
  await page.locator('[data-testid="operator-name"]').waitFor();
  return { page, context, consoleErrors };
}

/** Counts the scale events the page receives, so a test can wait for a number of them. */
async function countScaleEvents(page) {
  await page.evaluate(() => {
    const seen = { readings: 0, stableLoaded: 0, errors: 0 };
    window.__scaleSeen = seen;
    window.desktopBridge.on('scale-reading', (reading) => {
      seen.readings += 1;
      if (reading && reading.stable === true && Number(reading.weight) > 0.01) seen.stableLoaded += 1;
    });
    window.desktopBridge.on('scale-error', () => (seen.errors += 1));
  });
  return () => page.evaluate(() => ({ ...window.__scaleSeen }));
}

/**
 * Every visible control of the screen must be a touch target of at least 44 × 44 px, lie inside
 * the window's width and inside every clipping box around it (nothing cut off, no sideways
 * scroll), and be the element hit at its own centre once scrolled to (nothing covers it). With
 * `noScroll` the controls must also fit the window's height as the screen first shows. Texts
 * marked as one line (counters, the action row) must not wrap. Answers the offending controls.
 */
async function layoutFaults(page, { noScroll }) {
  return page.evaluate((withoutScroll) => {
    const faults = [];
    const name = (el) => `${el.tagName.toLowerCase()}[${el.getAttribute('data-testid') || el.getAttribute('data-tab-id') || el.getAttribute('aria-label') || el.textContent.trim().slice(0, 30)}]`;
    for (const el of [document.scrollingElement, ...document.querySelectorAll('main, main *')]) {
      const style = getComputedStyle(el);
      const scrolls = el === document.scrollingElement || style.overflowX === 'auto' || style.overflowX === 'scroll';
      if (scrolls && el.scrollWidth > el.clientWidth + 1) faults.push(`${name(el)} scrolls sideways: ${el.scrollWidth} > ${el.clientWidth}`);
    }
    const controls = [...document.querySelectorAll('button, input, select, textarea, [role="switch"]')].filter((el) => {
      const box = el.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    });
    // Positions first, before any scrolling moves the screen.
    for (const el of controls) {
      const box = el.getBoundingClientRect();
      if (box.width < 43.5 || box.height < 43.5) faults.push(`${name(el)} smaller than 44 px: ${Math.round(box.width)}×${Math.round(box.height)}`);
      if (box.left < -0.5 || box.right > window.innerWidth + 0.5) faults.push(`${name(el)} outside the width: ${Math.round(box.left)}..${Math.round(box.right)}`);
      if (withoutScroll && (box.top < -0.5 || box.bottom > window.innerHeight + 0.5)) faults.push(`${name(el)} outside the height: ${Math.round(box.top)}..${Math.round(box.bottom)}`);
      for (let parent = el.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
        const style = getComputedStyle(parent);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const clip = parent.getBoundingClientRect();
        if (style.overflowX !== 'visible' && style.overflowX !== 'auto' && style.overflowX !== 'scroll' && (box.left < clip.left - 0.5 || box.right > clip.right + 0.5)) {
          faults.push(`${name(el)} cut off by ${name(parent)}`);
        }
      }
    }
    for (const el of document.querySelectorAll('[data-one-line]')) {
      // Each line of text has its own rectangles: more than one distinct line middle is a wrap.
      const range = document.createRange();
      range.selectNodeContents(el);
      const middles = [...range.getClientRects()].filter((r) => r.width > 0).map((r) => (r.top + r.bottom) / 2).sort((a, b) => a - b);
      const lines = middles.filter((middle, i) => i === 0 || middle - middles[i - 1] > 10).length;
      if (lines > 1) faults.push(`${name(el)} wraps onto ${lines} lines`);
    }
    for (const el of controls) {
      if (!withoutScroll) el.scrollIntoView({ block: 'center', inline: 'nearest' });
      const box = el.getBoundingClientRect();
      // Form fields are often drawn under their own label; the label's hit belongs to the field.
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      const own = hit && (el === hit || el.contains(hit) || (hit.tagName === 'LABEL' && hit.contains(el)));
      if (!own) faults.push(`${name(el)} covered by ${hit ? name(hit) : 'nothing'}`);
    }
    return faults;
  }, noScroll);
}

async function showTab(page, id) {
  await page.click(`[data-tab-id="${id}"]`);
}

describe('station on a real line', () => {
  let station;
  let browser;
  let printer;
  let scale;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    await importDocument(station, stationDocument([OPERATOR]));
    await chooseFirstProducts(station);
  });

  after(async () => {
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  const savePrinters = (pack) =>
    command(station, 'desktop_save_printer_config', {
      payload: { packPrinter: pack, boxPrinter: zplPrinter('box', 'Box', printer.port), palletPrinter: zplPrinter('pallet', 'Pallet', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' },
    });

  it('records no pack from the simulator and says that the scale is the simulator', async () => {
    // No scale configuration is saved: the simulator runs.
    await savePrinters(zplPrinter('pack', 'Pack', printer.port));
    for (const combination of COMBINATIONS) {
      const { page, context, consoleErrors } = await openLine(browser, station, combination);
      const seen = await countScaleEvents(page);
      await page.locator('[data-testid="scale-simulator"]', { hasText: TEXT[combination.lang].simulator }).waitFor();
      await page.locator('[data-testid="product"]').first().waitFor();
      // Enough stable loaded readings that each would have printed a pack by the old rules.
      await waitUntil(async () => (await seen()).stableLoaded >= 4, 'four stable simulated readings', 20_000);
      assert.deepEqual(await packs(station), []);
      assert.equal(printer.jobs.length, 0);
      assert.deepEqual(await layoutFaults(page, { noScroll: true }), [], `weighing ${JSON.stringify(combination)}`);
      assert.deepEqual(consoleErrors, []);
      await context.close();
    }
  });

  it('fits every screen inside the window with nothing covered', async () => {
    const screens = [
      ['weighing', true],
      ['fixedWeight', true],
      ['printJob', true],
      ['printQueue', false],
      ['printerDiagnostics', false],
      ['products', false],
      ['settings', false],
    ];
    // A print task, so the print-job screen shows its working panel with the print button.
    const file = join(station.dataDir, 'task.mkj');
    writeFileSync(file, JSON.stringify({ type: 'PRINT_JOB', jobs: [{ job_id: 701, nomenclature_id: 1, nomenclature_name: 'Филе куриное 1', nomenclature_article: '460001', quantity: 4, quantity_unit: 'pcs', batch_number: 'B-7' }] }));
    await command(station, 'desktop_import_print_job_file', { payload: file });
    for (const combination of VIEWPORTS.flatMap((viewport) => ALL_LANGUAGES.map((lang) => ({ viewport, lang })))) {
      const { page, context } = await openLine(browser, station, combination);
      for (const [id, noScroll] of screens) {
        await showTab(page, id);
        await page.locator(`[data-tab-id="${id}"][aria-current="page"]`).waitFor();
        // A screen's code loads when it is first shown: until then its place is empty (or says it
        // is loading), and a measure of it would find nothing wrong.
        await page.waitForFunction((shown) => document.querySelector(`[data-page="${shown}"]`)?.querySelector('button, input, select, h1, h2') != null, id);
        if (id === 'printJob') {
          await page.locator('[data-testid="job-701"] button').first().click();
          await page.locator('[data-testid="print-job-page"] [data-testid="print"]').waitFor();
        }
        await page.waitForLoadState('networkidle');
        const faults = await layoutFaults(page, { noScroll });
        if (faults.length > 0) await screenshot(page, `layout-${id}-${combination.lang}-${combination.viewport.width}`);
        assert.deepEqual(faults, [], `${id} ${JSON.stringify(combination)}`);
      }
      await context.close();
    }
  });

  it('counts a printer saved from its card as set up, and never prints to a role that is not', async () => {
    // A complete pack printer stored switched off, as the old default left it (on a port where
    // no printer listens; the settings screen below points it at the line's printer).
    await savePrinters({ ...zplPrinter('pack', 'Pack', 9), active: false });
    await command(station, 'desktop_save_scale_config', {
      payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 },
    });
    for (const combination of COMBINATIONS) {
      const { page, context } = await openLine(browser, station, combination);
      const texts = TEXT[combination.lang];
      await page.locator('[data-testid="scale-status"]', { hasText: texts.connected }).waitFor();
      await page.locator('[data-testid="product"]').first().waitFor();
      // A stable weight on a real scale prints on its own, and here is refused before the record.
      scale.set(0.85);
      await page.locator('[data-testid="station-alert"]', { hasText: texts.notSetUp }).waitFor();
      assert.deepEqual(await packs(station), []);
      assert.equal(printer.jobs.length, 0);
      scale.set(0);
      await page.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
      await context.close();
    }

    // Saved from the settings screen, the same connection counts as set up everywhere.
    const { page, context } = await openLine(browser, station, COMBINATIONS[0]);
    await showTab(page, 'settings');
    await page.locator('[data-printer-card="pack"] [aria-expanded]').click();
    await page.locator('[data-printer-card="pack"] [data-field="port"]').fill(String(printer.port));
    await page.click('[data-testid="settings-save"]');
    await waitUntil(() => JSON.parse(readFileSync(join(station.dataDir, 'printer-config.json'), 'utf8')).packPrinter.active === true, 'the pack printer saved active');
    await showTab(page, 'printerDiagnostics');
    await page.locator('[data-role="packPrinter"] button:not([disabled])').first().waitFor();
    await context.close();
  });

  it('shows a failed print as not printed and says so', async () => {
    // A port held without listening refuses every connection; a port merely closed again could
    // be taken meanwhile by any program binding a free one, which would then take the label.
    const offline = await holdPort();
    try {
      await savePrinters(zplPrinter('pack', 'Pack', offline.port));
      for (const combination of COMBINATIONS) {
        const before = (await packs(station)).length;
        const { page, context } = await openLine(browser, station, combination);
        const texts = TEXT[combination.lang];
        await page.locator('[data-testid="scale-status"]', { hasText: texts.connected }).waitFor();
        await page.locator('[data-testid="product"]').first().waitFor();
        scale.set(1.234);
        await page.locator('[data-testid="auto-print"]', { hasText: texts.failedBadge }).waitFor({ timeout: 60_000 });
        await page.locator('[data-testid="station-alert"]').waitFor();
        await waitUntil(async () => (await packs(station)).length === before + 1, 'the pack record');
        assert.equal(await page.locator('[data-testid="last-printed"]').count(), 0);
        await screenshot(page, `print-failed-${combination.lang}-${combination.viewport.width}`);
        scale.set(0);
        await page.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
        await context.close();
      }
    } finally {
      await offline.release();
    }
  });

  it('shows a scale loss once, in the operator language, and blocks nothing', async () => {
    await savePrinters(zplPrinter('pack', 'Pack', printer.port));
    for (const combination of COMBINATIONS) {
      const texts = TEXT[combination.lang];
      const lineScale = await startTcpScale();
      await command(station, 'desktop_save_scale_config', {
        payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: lineScale.port, pollingInterval: 50, stabilityCount: 2 },
      });
      const { page, context } = await openLine(browser, station, combination);
      await page.locator('[data-testid="scale-status"]', { hasText: texts.connected }).waitFor();
      lineScale.set(2.5);
      await page.locator('span', { hasText: texts.stable }).first().waitFor();
      const seen = await countScaleEvents(page);
      await lineScale.close();
      await page.locator('[data-testid="scale-lost"]', { hasText: texts.lost }).waitFor({ timeout: 30_000 });
      // The back end's own words are only the detail line below the operator's text.
      assert.match(await page.locator('[data-testid="scale-lost-detail"]').innerText(), texts.detail);
      // The last reading is no longer shown as current.
      await page.locator('[data-testid="weight-gross"]', { hasText: '—' }).waitFor();
      assert.equal(await page.locator('span', { hasText: new RegExp(`^${texts.stable}$`) }).count(), 0);
      // Nothing modal: the actions that need no scale stay reachable.
      assert.equal(await page.locator('[data-testid="station-alert"]').count(), 0);
      for (const id of ['close-box', 'reprint', 'pallet-sheet']) {
        const hit = await page.locator(`[data-testid="${id}"]`).evaluate((el) => {
          const box = el.getBoundingClientRect();
          const at = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return el === at || el.contains(at);
        });
        assert.ok(hit, `${id} reachable`);
      }
      // Dismissed, it stays away while the scale is still gone: the next failures do not bring it back.
      await page.locator('[data-testid="scale-lost"] button').click();
      const errorsThen = (await seen()).errors;
      await waitUntil(async () => (await seen()).errors > errorsThen, 'another failed reconnect', 60_000);
      assert.equal(await page.locator('[data-testid="scale-lost"]').count(), 0);
      await context.close();
    }
  });

  it('speaks the operator language on the working screens and in the settings', async () => {
    const expected = {
      ru: { modes: ['Проход через весы', 'Ввод по количеству'], epl: 'Eltron/Zebra и совместимые', simulator: 'Выдаёт случайный вес' },
      de: { modes: ['Über die Waage', 'Eingabe nach Stückzahl'], epl: 'Eltron/Zebra und kompatible', simulator: 'Liefert Zufallsgewichte' },
    };
    await command(station, 'desktop_save_scale_config', { payload: { type: 'simulator', protocolId: 'simulator', pollingInterval: 250, stabilityCount: 4 } });
    for (const combination of COMBINATIONS) {
      const texts = expected[combination.lang];
      const { page, context } = await openLine(browser, station, combination);
      await showTab(page, 'fixedWeight');
      assert.deepEqual([await page.locator('[data-testid="mode-scale"]').innerText(), await page.locator('[data-testid="mode-count"]').innerText()], texts.modes);
      // The keypad's close button is a touch target too.
      await page.click('[data-testid="fixed-weight-page"] [data-testid="batch"]');
      // Measured once the dialog's opening animation has settled.
      await page.getByRole('dialog').evaluate(() =>
        Promise.all(document.getAnimations().filter((animation) => animation.effect.getComputedTiming().iterations !== Infinity).map((animation) => animation.finished)),
      );
      const keypadButtons = await page.getByRole('dialog').locator('button').evaluateAll((buttons) => buttons.map((b) => Math.min(b.getBoundingClientRect().width, b.getBoundingClientRect().height)));
      assert.ok(keypadButtons.length > 12 && keypadButtons.every((size) => size >= 44), `keypad buttons ${keypadButtons}`);
      await page.getByRole('dialog').locator('button[aria-label]').first().click();

      await showTab(page, 'settings');
      await page.locator('[data-printer-card]').first().locator('[aria-expanded]').click();
      await page.locator('[data-choice="protocol-epl"]', { hasText: texts.epl }).waitFor();
      await page.locator('section', { hasText: texts.simulator }).first().waitFor();
      await context.close();
    }
  });

  it('draws the language flags from images of the build, with no emoji font', async () => {
    const { page, context } = await openLine(browser, station, COMBINATIONS[1]);
    await showTab(page, 'settings');
    await page.locator('[data-lang="uk"] img').waitFor();
    const flags = await page.evaluate(async () =>
      Promise.all(
        [...document.querySelectorAll('[data-lang]')].map(async (button) => {
          const img = button.querySelector('img');
          await img.decode();
          // Regional-indicator letters would need a colour emoji font the station does not have.
          return { lang: button.dataset.lang, drawn: img.naturalWidth > 0 && img.getBoundingClientRect().height > 0, emoji: /[\u{1F1E6}-\u{1F1FF}]/u.test(button.textContent), src: img.src };
        }),
      ),
    );
    assert.deepEqual(flags.map(({ lang, drawn, emoji }) => [lang, drawn, emoji]), [['ru', true, false], ['en', true, false], ['de', true, false], ['uk', true, false]]);
    assert.equal(new Set(flags.map((flag) => flag.src)).size, 4, 'a flag of its own per language');
    await context.close();
  });

  it('refuses an empty scale port and polling interval before saving', async () => {
    // A configuration the form can be seen to have loaded before it is edited.
    await command(station, 'desktop_save_scale_config', { payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: 8123, pollingInterval: 333, stabilityCount: 3 } });
    const stored = readFileSync(join(station.dataDir, 'scale-config.json'), 'utf8');
    for (const combination of COMBINATIONS.slice(0, 2)) {
      const { page, context } = await openLine(browser, station, combination);
      await showTab(page, 'settings');
      await page.locator('[data-scale-field="pollingInterval"]').and(page.locator('[value="333"]')).waitFor();
      await page.locator('[data-scale-field="port"]').fill('');
      await page.locator('[data-scale-field="pollingInterval"]').fill('');
      await page.click('[data-testid="settings-save"]');
      await page.locator('[data-field-error="port"]').waitFor();
      await page.locator('[data-field-error="pollingInterval"]').waitFor();
      assert.equal(readFileSync(join(station.dataDir, 'scale-config.json'), 'utf8'), stored);
      await context.close();
    }
  });
});
