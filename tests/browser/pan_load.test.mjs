// The load on the pan is known to the station, not to the page: against the real program with
// demo data, a loopback A&D scale and a loopback ZPL printer, an item whose pack was recorded and
// labelled stays on the pan while the page is reloaded, a second tab opens, and the station is
// killed and started again, then stopped and started again; each time its reading moves by 2 g.
// Still one pack and one label, and the next item, put on after the pan was empty, prints by
// itself as before.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { query } from './support/backend.mjs';
import { lineSuite } from './support/line_suite.mjs';
import { waitUntil } from './support/peers.mjs';

const packs = async (station) => (await query(station, 'SELECT id FROM pack')).length;

describe('an item on the pan keeps its one pack', () => {
  const line = lineSuite();

  /** The weighing screen of `page`, once it follows the scale. */
  async function ready(page) {
    const screen = page.locator('[data-testid="weighing-page"]');
    await screen.locator('[data-testid="product"]', { hasText: 'Колбаса Докторская' }).waitFor();
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    return screen;
  }

  /** The scale reads `kg` and the screen of `page` shows it. */
  async function weighs(page, kg) {
    const screen = await ready(page);
    line.scale.set(kg);
    await screen.locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor({ timeout: 20_000 });
  }

  /**
   * The item is touched: its reading moves by 2 g and stays there for a while, and the screen that
   * shows it records and prints nothing more.
   */
  async function touchedPrintsNothing(page, kg, what) {
    // Twice: the first move may come while the page is still setting itself up.
    for (const moved of [kg, kg + 0.002]) {
      await weighs(page, moved);
      const polled = line.scale.polls;
      await waitUntil(() => line.scale.polls >= polled + 15, 'fifteen more stable readings', 20_000);
      assert.equal(await packs(line.station), 1, `one pack after ${what}`);
      assert.equal(line.printer.jobs.length, 1, `one label after ${what}`);
    }
  }

  it('records no second pack after a reload, in a second tab or after a restart', async () => {
    const page = await line.open();
    await weighs(page, 0);
    line.scale.set(1.234);
    await line.printer.waitForJobs(0, 1);
    await waitUntil(async () => (await packs(line.station)) === 1, 'the first pack record');

    await page.reload();
    await touchedPrintsNothing(page, 1.236, 'a reload');

    const second = await line.context.newPage();
    await second.goto(line.station.pageUrl());
    await touchedPrintsNothing(second, 1.232, 'a second tab');
    await second.close();

    await line.station.crashAndRestart();
    await page.goto(line.station.pageUrl());
    await touchedPrintsNothing(page, 1.236, 'the station killed and started again');

    await line.station.restart();
    await page.goto(line.station.pageUrl());
    await touchedPrintsNothing(page, 1.232, 'the station stopped and started again');

    // An emptied pan arms the next item.
    await weighs(page, 0);
    line.scale.set(0.85);
    await line.printer.waitForJobs(1, 1);
    await waitUntil(async () => (await packs(line.station)) === 2, 'the next item recorded');
  });
});
