// A switch of operator refused for an open box names the screen that shows that box and takes the
// operator there: against the real program with a synchronised station whose second product is
// weighed at a fixed weight, its box opened on the fixed-weight screen while the weighing screen
// shows an empty box of the first product.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { chooseFirstProducts, command } from './support/backend.mjs';
import { openPage, screenshot, stationSuite } from './support/station.mjs';
import { importDocument, stationDocument } from './support/station_data.mjs';

const OPERATOR = { uuid: 'op-free', full_name: 'Анна Смирнова', short_code: '11' };

describe('an open box that stops a switch of operator', () => {
  const suite = stationSuite();

  it('is named with the screen that shows it, and the dialog goes there', async () => {
    const { station } = suite;
    const document = stationDocument([OPERATOR]);
    Object.assign(document.payload.nomenclature[1], { is_fixed_weight: true, fixed_weight_grams: 1000, min_weight_grams: 990, max_weight_grams: 1010 });
    await importDocument(station, document);
    await chooseFirstProducts(station);
    const { product: fixed } = await command(station, 'desktop_chosen_product', { payload: { screen: 'fixed_weight' } });
    assert.equal(fixed, 2);
    // The fixed-weight screen's pack opened a box of its product.
    const recorded = await command(station, 'desktop_record_pack', {
      payload: { number: 'F-1', box_number: '7', nomenclature_id: 2, weight_netto: 1, weight_brutto: 1.01, barcode_value: 'F-1', screen: 'fixed_weight' },
    });
    const { page, context } = await openPage(suite.browser, station.pageUrl());
    try {
      await page.click(`[data-operator-uuid="${OPERATOR.uuid}"]`);
      await page.locator('[data-testid="operator-name"]', { hasText: OPERATOR.full_name }).waitFor();
      await page.locator('[data-testid="weighing-page"] [data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
      await page.click('[data-testid="switch-operator"]');
      const dialog = page.getByRole('dialog');
      await dialog.getByText(`Закройте открытый короб №${recorded.boxNumber} на экране «Фикс. вес»`).waitFor();
      await screenshot(page, 'open-box-screen-named');
      await dialog.locator('[data-testid="go-to-open-box"]', { hasText: 'Перейти: Фикс. вес' }).click();
      await dialog.waitFor({ state: 'detached' });
      const fixedPage = page.locator('[data-testid="fixed-weight-page"]');
      await fixedPage.waitFor();
      await fixedPage.locator('[data-testid="units-in-box"]', { hasText: /^1\b/ }).waitFor();
    } finally {
      await context.close();
    }
  });
});
