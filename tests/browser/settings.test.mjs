// The settings screen and every page of the real program on demonstration data: a printer card
// changed and saved lands in "printer-config.json", and a language switch writes only the
// language there.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { waitUntil } from './support/peers.mjs';
import { screenshot } from './support/station.mjs';
import { ipc, suite } from './support/station_data.mjs';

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
    await screenshot(page, 'settings-printer-card');
    await page.click('[data-testid="settings-save"]');
    await page.locator('[data-testid="settings-toast"]', { hasText: 'Настройки сохранены' }).waitFor();
    const saved = storedSettings(ctx.station);
    assert.equal(saved.packPrinter.connection, 'tcp');
    assert.equal(saved.packPrinter.ip, '127.0.0.1');
    assert.equal(saved.packPrinter.port, 9215);
    assert.equal(saved.language, 'ru');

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
