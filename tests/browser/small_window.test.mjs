// The fixed-weight screen in the smallest window the station supports (1024×600), against the real
// program with a synchronised station (a product of a fixed weight), a loopback A&D scale and a
// loopback ZPL printer: the buttons that print, close the box and repeat the label stay inside
// the window and are not under anything else, with the scale empty and with an item on it whose
// weight is told against the product's tolerance, and so does a counted run's start.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, useLoopbackDevices } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, newStillContext, screenshot, startStation } from './support/station.mjs';
import { importDocument, panStationDocument } from './support/station_data.mjs';

const BUTTONS = ['print', 'close-box', 'reprint'];

describe('the fixed-weight screen in a 1024×600 window', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let context;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    await importDocument(station, panStationDocument([], 0.015));
    await chooseFirstProducts(station);
    // The fixed-weight screen's product is the one of a fixed weight.
    await command(station, 'desktop_chosen_product', { payload: { screen: 'fixed_weight', product: 3 } });
    // Nothing is recorded while the test looks: no automatic print.
    await useLoopbackDevices(station, { printer, scale, autoPrintOnStable: false });
    scale.set(0);
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  it('keeps the print, close-box and repeat buttons inside the window', async () => {
    context = await newStillContext(browser, { viewport: { width: 1024, height: 600 } });
    const page = await context.newPage();
    await page.goto(station.pageUrl());
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await page.click('[data-tab-id="fixedWeight"]');
    const screen = page.locator('[data-testid="fixed-weight-page"]');
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen.locator('[data-testid="label-weight"]').waitFor();
    // Seen: inside the window and not under anything else at its centre.
    const outOfSight = () =>
      page.evaluate((ids) => {
        const root = document.querySelector('[data-testid="fixed-weight-page"]');
        return ids.filter((id) => {
          const element = root?.querySelector(`[data-testid="${id}"]`);
          const box = element?.getBoundingClientRect();
          if (!box || box.top < 0 || box.bottom > window.innerHeight || box.right > window.innerWidth || box.width === 0) return true;
          const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return hit === null || !element.contains(hit);
        });
      }, BUTTONS);
    for (const [kg, what] of [
      [0, 'the scale empty'],
      [0.505, 'an item in tolerance on it'],
    ]) {
      scale.set(kg);
      await screen.locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor();
      if (kg > 0) await screen.locator('[data-testid="tolerance"]').waitFor();
      await waitUntil(async () => (await outOfSight()).length === 0, `${BUTTONS.join(', ')} inside the window with ${what}`).catch(async (error) => {
        await screenshot(page, `small-window-fixed-weight-${kg}`);
        assert.fail(`${error.message}: ${(await outOfSight()).join(', ')} out of sight`);
      });
      await screenshot(page, `small-window-fixed-weight-${kg}`);
    }
    // The counted run's own button too, above the actions.
    await screen.locator('[data-testid="mode-count"]').click();
    await screen.locator('[data-testid="run"]').waitFor();
    const run = await page.evaluate(() => {
      const element = document.querySelector('[data-testid="fixed-weight-page"] [data-testid="run"]');
      const box = element.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.bottom <= window.innerHeight && hit !== null && element.contains(hit);
    });
    await screenshot(page, 'small-window-fixed-weight-count');
    assert.ok(run, 'the run button in sight');
  });
});
