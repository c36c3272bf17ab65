// Each screen of the web station comes back on the product its operator chose on it: against the
// real program with demo data, a loopback A&D scale and a loopback ZPL printer, the weighing
// screen's choice survives a reload, a kill and a clean stop of the program; the fixed-weight
// screen keeps its own. A screen on which nothing was chosen (or whose product left the catalogue)
// opens with none, and an item put on the scale is neither recorded nor labelled by itself.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { command, query } from './support/backend.mjs';
import { lineSuite } from './support/line_suite.mjs';
import { waitUntil } from './support/peers.mjs';

describe('the product chosen on a screen', () => {
  const line = lineSuite();

  const weighingProduct = (page) => page.locator('[data-testid="weighing-page"] [data-testid="product"]');

  const chosen = async (screen) => (await command(line.station, 'desktop_chosen_product', { payload: { screen } })).product;

  it('survives a reload and a restart of the program, and is never another screen\'s', async () => {
    let page = await line.open();
    await weighingProduct(page).filter({ hasText: 'Колбаса Докторская' }).waitFor();
    await weighingProduct(page).click();
    await page.getByRole('button', { name: /Сыр Российский 45%/ }).click();
    await weighingProduct(page).filter({ hasText: 'Сыр Российский 45%' }).waitFor();
    await waitUntil(async () => (await chosen('weighing')) === 1, 'the choice kept by the station');
    assert.equal(await chosen('fixed_weight'), 3, 'the fixed-weight screen keeps its own choice');

    await page.reload();
    await weighingProduct(page).filter({ hasText: 'Сыр Российский 45%' }).waitFor();
    for (const restart of ['crashAndRestart', 'restart']) {
      await line.station[restart]();
      page = await line.open();
      await weighingProduct(page).filter({ hasText: 'Сыр Российский 45%' }).waitFor();
      assert.equal(await chosen('fixed_weight'), 3, `after ${restart}`);
    }
  });

  it('opens with none when nothing was chosen, and prints nothing by itself', async () => {
    for (const gone of ['nothing chosen', 'the chosen product left the catalogue']) {
      if (gone === 'nothing chosen') await command(line.station, 'desktop_chosen_product', { payload: { screen: 'weighing', product: null } });
      else await command(line.station, 'desktop_chosen_product', { payload: { screen: 'weighing', product: 999 } });
      await line.station.restart();
      const page = await line.open();
      await weighingProduct(page).filter({ hasText: 'Выберите товар' }).waitFor();
      const screen = page.locator('[data-testid="weighing-page"]');
      await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
      line.scale.set(0);
      await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor({ timeout: 20_000 });
      line.scale.set(0.812);
      await screen.locator('[data-testid="weight-gross"]', { hasText: '0.812' }).waitFor({ timeout: 20_000 });
      const polled = line.scale.polls;
      await waitUntil(() => line.scale.polls >= polled + 15, 'fifteen more stable readings', 20_000);
      assert.equal((await query(line.station, 'SELECT id FROM pack')).length, 0, gone);
      assert.equal(line.printer.jobs.length, 0, gone);
      line.scale.set(0);
    }
  });
});
