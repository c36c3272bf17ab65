// The settings screen and every page of the real program on demonstration data: a printer card
// changed and saved lands in "printer-config.json", and a language switch writes only the
// language there.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { waitUntil } from './support/peers.mjs';
import { artifactsDir, screenshot } from './support/station.mjs';
import { chooseFirstProducts, query } from './support/backend.mjs';
import { importDocument, ipc, stationDocument, suite } from './support/station_data.mjs';

const PAGES = ['weighing', 'fixedWeight', 'printJob', 'printQueue', 'printerDiagnostics', 'products', 'settings'];

function storedSettings(station) {
  return JSON.parse(readFileSync(join(station.dataDir, 'printer-config.json'), 'utf8'));
}

describe('settings and pages with demonstration data', () => {
  const ctx = suite(async (station) => {
    const seeded = await ipc(station, 'desktop_seed_demo_data');
    assert.equal(seeded.success, true, JSON.stringify(seeded));
    // In demonstration mode a steady simulated weight prints on its own, and with no printer
    // set up its refusal opens a dialog over the page whenever the weight settles: these
    // tests walk the pages, so they switch that off.
    const config = await ipc(station, 'desktop_get_printer_config');
    await ipc(station, 'desktop_save_printer_config', { ...config, autoPrintOnStable: false });
  });

  it('opens every page with the demonstration catalogue', async () => {
    const { page, context, consoleErrors } = await ctx.open();
    await page.locator('[data-tab-id="weighing"]').waitFor();
    for (const id of PAGES) {
      await page.click(`[data-tab-id="${id}"]`);
      await page.locator(`[data-page="${id}"] h1`).first().waitFor();
      await page.waitForLoadState('networkidle');
      await screenshot(page, `demo-page-${id}`);
    }
    const [first] = await ipc(ctx.station, 'desktop_get_products');
    await page.click('[data-tab-id="products"]');
    await page.locator('[data-page="products"]', { hasText: first.name }).first().waitFor();
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });

  // The README's picture of this screen, taken from the page as it is: scripts/docs-pictures
  // names docs/ as the folder, a test run leaves it with the other artifacts.
  it("takes the README's picture of the settings: language flags drawn, demo mode's exit shown", async () => {
    const { page, context, consoleErrors } = await ctx.open();
    await page.click('[data-tab-id="settings"]');
    await page.locator('[data-testid="exit-demo"]').waitFor();
    await page.waitForLoadState('networkidle');
    const flags = await page.$$eval('[data-lang] img', (images) =>
      images.map((image) => ({ complete: image.complete, width: image.naturalWidth })),
    );
    assert.equal(flags.length, 4);
    for (const flag of flags) assert.ok(flag.complete && flag.width > 0, JSON.stringify(flags));
    const folder = process.env.MORVENKAST_DOCS_PICTURES_DIR || artifactsDir;
    await page.screenshot({ path: join(folder, 'settings-screen.png') });
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });

  // The page's load asks the system's printers last, which a slow print server holds for
  // seconds: a card the operator changes meanwhile keeps the change, shown unsaved.
  it('keeps a printer card changed while the page still loads the settings', async () => {
    const { page, context } = await ctx.open();
    let release;
    const released = new Promise((resolve) => (release = resolve));
    let asked = false;
    await page.route('**/ipc/desktop_get_printers', async (route) => {
      asked = true;
      await released;
      await route.continue();
    });
    await page.click('[data-tab-id="settings"]');
    await waitUntil(() => asked, "the page's question for the system printers");
    const card = page.locator('[data-printer-card]').first();
    await card.locator('button[aria-expanded]').click();
    await card.locator('[data-choice="tcp"]').click();
    await card.locator('[data-field="ip"]').fill('127.0.0.9');
    const answered = page.waitForResponse('**/ipc/desktop_get_printers');
    release();
    await answered;
    await page.locator('[data-testid="settings-save"]').waitFor();
    assert.equal(await card.locator('[data-choice="tcp"]').getAttribute('aria-pressed'), 'true');
    assert.equal(await card.locator('[data-field="ip"]').inputValue(), '127.0.0.9');
    assert.notEqual(storedSettings(ctx.station).packPrinter.ip, '127.0.0.9');
    await context.close();
  });

  it('saves a changed printer card to the settings file only after the back end wrote it', async () => {
    const { page, context } = await ctx.open();
    await page.click('[data-tab-id="settings"]');
    const card = page.locator('[data-printer-card]').first();
    const role = await ipc(ctx.station, 'desktop_get_printer_config');
    const cardId = await card.getAttribute('data-printer-card');
    assert.equal(cardId, role.packPrinter.id);
    await card.locator('button[aria-expanded]').click();
    await card.locator('[data-choice="tcp"]').click();
    await card.locator('[data-field="ip"]').fill('127.0.0.1');
    await card.locator('[data-field="port"]').fill('9215');
    // Each connection has one name: its choice and the card's line say the same.
    assert.deepEqual(await card.locator('[data-choice="windows_driver"], [data-choice="tcp"], [data-choice="serial"]').allInnerTexts(), ['Системный принтер (CUPS)', 'TCP/IP', 'COM-порт']);
    assert.match(await card.locator('[data-testid="printer-summary"]').innerText(), /^TCP\/IP · 127\.0\.0\.1:9215 · /);
    await screenshot(page, 'settings-printer-card');
    await page.click('[data-testid="settings-save"]');
    await page.locator('[data-testid="settings-toast"]', { hasText: 'Настройки сохранены' }).waitFor();
    const saved = storedSettings(ctx.station);
    assert.equal(saved.packPrinter.connection, 'tcp');
    assert.equal(saved.packPrinter.ip, '127.0.0.1');
    assert.equal(saved.packPrinter.port, 9215);
    assert.equal(saved.language, 'ru');
    // In the smallest window the station supports, every card's printer line is read whole.
    await page.setViewportSize({ width: 1024, height: 600 });
    for (const line of await page.locator('[data-testid="printer-summary"]').all()) {
      const { whole, text } = await line.evaluate((element) => ({ whole: element.scrollWidth <= element.clientWidth, text: element.textContent }));
      assert.ok(whole, `the printer line is cut: ${text}`);
    }
    await page.setViewportSize({ width: 1366, height: 860 });

    // The language switch writes its one key and keeps the saved printer.
    await page.click('[data-lang="en"]');
    await page.locator('[data-page="settings"] h1', { hasText: 'Settings' }).waitFor();
    const switched = await waitUntil(() => {
      const stored = storedSettings(ctx.station);
      return stored.language === 'en' && stored;
    }, 'the language in printer-config.json');
    assert.deepEqual({ ...switched, language: 'ru' }, saved);
    await screenshot(page, 'settings-saved-english');
    await page.click('[data-lang="ru"]');
    await waitUntil(() => storedSettings(ctx.station).language === 'ru', 'the language back to ru');
    await context.close();
  });
});

describe('demonstration mode entered and left on a station with settings of its own', () => {
  // The station's own settings: a server address and no pack printer.
  const before = `${JSON.stringify({ serverIp: 'line-server:5000', language: 'ru' }, null, 2)}\n`;
  // The station's own catalogue and operator, which the demo must give back.
  const RECORDS = 'SELECT (SELECT json_group_array(name) FROM nomenclature) AS products, (SELECT json_group_array(full_name) FROM operators) AS operators, (SELECT uuid FROM station) AS station';
  let records = null;
  const ctx = suite(async (station) => {
    await importDocument(station, stationDocument([{ uuid: 'op-anna', full_name: 'Анна' }]));
    records = await query(station, RECORDS);
    writeFileSync(join(station.dataDir, 'printer-config.json'), before);
    const seeded = await ipc(station, 'desktop_seed_demo_data');
    assert.equal(seeded.success, true, JSON.stringify(seeded));
    // The operator chooses the demo's product, as at a demonstration.
    await chooseFirstProducts(station);
  });

  it('weighs net of the tray, says once that no printer is set, and leaves the settings as they were', async () => {
    const { page, context, consoleErrors } = await ctx.open();
    // The demo's questions are the station's own dialogs: the browser's boxes never open.
    const browserDialogs = [];
    page.on('dialog', (dialog) => {
      browserDialogs.push(dialog.message());
      void dialog.accept();
    });
    await page.locator('[data-testid="weighing-page"]').waitFor();
    // Each simulated load that settles would print on its own: the page counts the loads that
    // settled after an empty scale, the notices shown (each closed at once), and the weights.
    await page.evaluate(() => {
      const seen = { alerts: [], placements: 0, empty: true, shown: false, pairs: [] };
      window.__demo = seen;
      const look = () => {
        const alert = document.querySelector('[data-testid="station-alert"]');
        if (alert && !seen.shown) {
          seen.alerts.push(alert.textContent.trim());
          setTimeout(() => alert.parentElement.querySelector('button').click(), 0);
        }
        seen.shown = Boolean(alert);
        const gross = Number.parseFloat(document.querySelector('[data-testid="weight-gross"]')?.textContent ?? '');
        const net = Number.parseFloat(document.querySelector('[data-testid="weight-net"]')?.textContent ?? '');
        if (!(gross >= 0.01)) seen.empty = true;
        const settled = [...document.querySelectorAll('[data-testid="weighing-page"] span')].some((span) => span.textContent === 'Стабильно');
        // A net weight is shown once the product's data (its tray) is in; before, it reads "—".
        if (gross >= 0.01 && settled && seen.empty && Number.isFinite(net)) {
          seen.empty = false;
          seen.placements++;
          seen.pairs.push([gross, net]);
        }
      };
      new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });
      look();
    });
    const seen = await waitUntil(
      async () => {
        const state = await page.evaluate(() => window.__demo);
        return state.placements >= 4 && state;
      },
      'four simulated loads that settled',
      120_000,
    );
    assert.equal(seen.alerts.length, 1, `notices: ${JSON.stringify(seen.alerts)}`);
    assert.match(seen.alerts[0], /принтер не настроен.*Настройках/);
    for (const [gross, net] of seen.pairs) assert.ok(Math.abs(gross - net - 0.015) < 0.0015, `gross ${gross}, net ${net}`);

    // The way out stands in the settings as soon as they show.
    await page.click('[data-tab-id="settings"]');
    const atFirstSight = await page.waitForFunction(() => {
      if (!document.querySelector('[data-page="settings"] h1')) return null;
      return { exit: document.querySelector('[data-testid="exit-demo"]') !== null };
    });
    assert.deepEqual(await atFirstSight.jsonValue(), { exit: true });
    // Asked in the station's language, with its own buttons; a cancel leaves the demo on.
    await page.click('[data-testid="exit-demo"]');
    const question = page.locator('[data-testid="demo-question"]');
    await question.waitFor();
    assert.match(await question.innerText(), /Выйти из демо-режима\?.*записи станции/s);
    assert.equal(await page.locator('[data-testid="demo-question-cancel"]').innerText(), 'Отмена');
    assert.equal(await page.locator('[data-testid="demo-question-confirm"]').innerText(), 'Выйти из демо-режима');
    await page.click('[data-testid="demo-question-cancel"]');
    await question.waitFor({ state: 'detached' });
    assert.equal((await ipc(ctx.station, 'desktop_demo_status')).isDemo, true);
    await page.click('[data-testid="exit-demo"]');
    await page.click('[data-testid="demo-question-confirm"]');
    await waitUntil(async () => !(await ipc(ctx.station, 'desktop_demo_status')).isDemo, 'demo mode left');
    // The page leaves the demo's state with it: no way out of a demo, no demo operator.
    await page.waitForFunction(() => {
      const text = document.body.innerText;
      return !text.includes('Loading') && !text.includes('Выйти из демо-режима') && !text.includes('Демо-оператор');
    });
    // The entry is asked the same way; a cancel changes nothing. The station's own operator
    // comes to work first.
    const loggedIn = await ipc(ctx.station, 'desktop_session_set', { uuid: 'op-anna', pin: '' });
    assert.equal(loggedIn.ok, true, JSON.stringify(loggedIn));
    await page.click('[data-tab-id="settings"]');
    await page.click('[data-testid="seed-demo"]');
    await question.waitFor();
    assert.match(await question.innerText(), /сохран\S* и вернутся при выходе/);
    assert.equal(await page.locator('[data-testid="demo-question-confirm"]').innerText(), 'Включить демо-режим');
    await page.click('[data-testid="demo-question-cancel"]');
    await question.waitFor({ state: 'detached' });
    assert.equal((await ipc(ctx.station, 'desktop_demo_status')).isDemo, false);
    assert.deepEqual(browserDialogs, []);
    assert.equal(readFileSync(join(ctx.station.dataDir, 'printer-config.json'), 'utf8'), before);
    assert.deepEqual(await query(ctx.station, RECORDS), records);
    assert.match(records[0].operators, /Анна/);
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });
});

describe('a scale settings file that cannot be used', () => {
  // A network scale's fields with no type: no file the station can weigh by.
  const damaged = '{"host": "10.0.0.7", "port": 4001}';
  const scaleFile = (station) => join(station.dataDir, 'scale-config.json');
  const ctx = suite(async (station) => {
    writeFileSync(scaleFile(station), damaged);
    // The station starts with it, as after a power cut while it was saved.
    await station.restart();
  });

  it('tells on the weighing screen that no scale is connected, not that the simulator runs', async () => {
    const { page, context } = await ctx.open();
    const screen = page.locator('[data-testid="weighing-page"]');
    await screen.locator('[data-testid="scale-none"]', { hasText: 'Весы не подключены: файл настроек весов повреждён' }).waitFor();
    assert.equal(await screen.locator('[data-testid="scale-simulator"]').count(), 0);
    assert.doesNotMatch(await screen.innerText(), /симулятор/i);
    await context.close();
  });

  it('shows its damage, chooses no connection, and a save of the page as it opened keeps no scale', async () => {
    const { page, context } = await ctx.open();
    await page.click('[data-tab-id="settings"]');
    const note = page.locator('[data-testid="scale-file-damaged"]');
    await note.filter({ hasText: 'Файл настроек весов повреждён, подключение не выбрано' }).waitFor();
    assert.match(await note.innerText(), /type must be a string/);
    assert.equal(await page.locator('[data-scale-type][aria-pressed="true"]').count(), 0, 'no connection chosen for the operator');

    // The operator sets a printer and saves the page: the scale is saved with it only once chosen.
    const card = page.locator('[data-printer-card]').first();
    await card.locator('button[aria-expanded]').click();
    await card.locator('[data-choice="tcp"]').click();
    await card.locator('[data-field="ip"]').fill('127.0.0.1');
    await card.locator('[data-field="port"]').fill('9215');
    await page.click('[data-testid="settings-save"]');
    await page.locator('[data-testid="settings-toast"]', { hasText: 'Настройки сохранены' }).waitFor();
    assert.equal(storedSettings(ctx.station).packPrinter.port, 9215);
    assert.equal(readFileSync(scaleFile(ctx.station), 'utf8'), damaged, 'the file stays as it was');
    assert.equal((await ipc(ctx.station, 'desktop_scale_summary')).workerRunning, false, 'no scale started');

    // The simulator only by the operator's choice of it.
    await page.click('[data-scale-type="simulator"]');
    await note.waitFor({ state: 'detached' });
    await page.click('[data-testid="settings-save"]');
    await waitUntil(() => JSON.parse(readFileSync(scaleFile(ctx.station), 'utf8')).type === 'simulator', 'the chosen simulator saved');
    assert.equal('damaged' in JSON.parse(readFileSync(scaleFile(ctx.station), 'utf8')), false);
    await context.close();
  });
});
