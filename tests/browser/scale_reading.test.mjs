// What lies on the scale, as a page learns it when it starts, is reloaded, is opened in a
// second tab or comes back to the screen, against the real program, a loopback ZPL printer and
// two loopback scales: one polled every 50 ms (it repeats its reading, the station passes on
// only changes) and one that sends only when its weight changes. The page shows the weight at
// once and its print button is usable at once; a load it found so is printed by a press, never
// by itself, and a silent scale whose line is open stays connected with its reading.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query } from './support/backend.mjs';
import { startLoopbackPrinter, startPushScale, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { endAll } from './support/line_suite.mjs';

/** The bound for "at once": without the current reading the page shows none for good. */
const AT_ONCE = { timeout: 5_000 };

const packs = (station) => query(station, 'SELECT id, weight_brutto FROM pack ORDER BY id');

/** Fails as soon as `check()` is falsy within the next `ms` milliseconds. */
async function holdsFor(check, what, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    assert.ok(await check(), what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const scales = [
  {
    name: 'a scale polled every 50 ms',
    start: startTcpScale,
    config: (port) => ({ type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port, pollingInterval: 50, stabilityCount: 2 }),
  },
  {
    name: 'a scale that sends only when its weight changes',
    start: startPushScale,
    config: (port) => ({ type: 'tcp', protocolId: 'massak_cont', host: '127.0.0.1', port, pollingInterval: 50, stabilityCount: 2 }),
  },
];

for (const kind of scales) {
  describe(`the weighing page with ${kind.name}`, () => {
    let station;
    let browser;
    let printer;
    let scale;
    const contexts = [];

    before(async () => {
      [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), kind.start()]);
      await prepareStation(station, printer, scale);
      await command(station, 'desktop_save_scale_config', { payload: kind.config(scale.port) });
    });

    after(() => endAll({ contexts, browsers: [browser], station, peers: [printer, scale] }));

    const open = async () => {
      const opened = await openPage(browser, station.pageUrl());
      contexts.push(opened.context);
      const screen = opened.page.locator('[data-testid="weighing-page"]');
      await screen.locator('[data-testid="product"]', { hasText: 'Колбаса Докторская' }).waitFor();
      return { ...opened, screen };
    };

    /** The screen shows `weight` on a connected scale and its print button prints, at once. */
    const showsAtOnce = async (screen, weight) => {
      await screen.locator('[data-testid="weight-gross"]', { hasText: weight }).waitFor(AT_ONCE);
      await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor(AT_ONCE);
      // Usable within the same bound: a reloaded page reads the product's label template too.
      await screen.locator('[data-testid="print"]:enabled', { hasText: 'ПЕЧАТЬ ЭТИКЕТКИ' }).waitFor(AT_ONCE);
    };

    it('shows the load at once after a reload, in a second tab and back on the screen, and prints a found load as the pan of the station says', async () => {
      const first = await open();
      await first.screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
      scale.set(0);
      await first.screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
      scale.set(1.234);
      await printer.waitForJobs(0, 1);
      await waitUntil(async () => (await packs(station)).length === 1, 'the pack of the load put on');

      // Silent past the 3 s after which a polled scale that stopped answering is lost: the
      // scale is connected still and its reading stands.
      await holdsFor(
        async () => /Подключено/.test(await first.screen.locator('[data-testid="scale-status"]').innerText()) && (await first.screen.locator('[data-testid="weight-gross"]').innerText()).includes('1.234'),
        'the scale stays connected with its reading',
        3_500,
      );

      await first.page.reload();
      await showsAtOnce(first.screen, '1.234');
      // The load found on the scale has its pack: the page does not print it again by itself.
      await holdsFor(async () => (await packs(station)).length === 1, 'no pack by itself after the reload', 1_500);

      // The second tab works the station; the first watches until it takes the work over, and
      // then shows the load at once as well.
      const second = await open();
      await showsAtOnce(second.screen, '1.234');
      await first.page.bringToFront();
      await first.page.locator('[data-testid="work-elsewhere"]').waitFor();
      await first.page.click('[data-testid="take-work"]');
      await showsAtOnce(first.screen, '1.234');
      await holdsFor(async () => (await packs(station)).length === 1, 'no pack by itself on a page that took the work over', 1_500);
      await first.page.click('[data-tab-id="fixedWeight"]');
      await first.page.locator('[data-testid="fixed-weight-page"]').waitFor();
      await first.page.click('[data-tab-id="weighing"]');
      await showsAtOnce(first.screen, '1.234');
      await holdsFor(async () => (await packs(station)).length === 1, 'no pack by itself on a page that came back', 1_500);
      assert.equal(printer.jobs.length, 1);

      // A load put on while no page was open, after the pan was empty, has no pack: the station's
      // pan lets it be recorded by itself, so a page opened then prints it (the pan watched the
      // empty pan, the page did not), and a press on it asks first.
      for (const context of contexts.splice(0)) await context.close();
      scale.set(0);
      await waitUntil(async () => (await command(station, 'desktop_get_scale_reading')).reading?.weight === 0, 'the empty scale');
      scale.set(0.64);
      await waitUntil(async () => (await command(station, 'desktop_get_scale_reading')).reading?.weight === 0.64, 'the new load');
      const third = await open();
      await showsAtOnce(third.screen, '0.640');
      await printer.waitForJobs(1, 1);
      await waitUntil(async () => (await packs(station)).length === 2, 'the pack of the found load');
      assert.equal((await packs(station))[1].weight_brutto, 0.64);
      await third.screen.locator('[data-testid="print"]:enabled').click();
      await third.page.locator('[data-testid="pan-pack-question"]').waitFor();
      await third.page.click('[data-testid="pan-pack-cancel"]');
      await holdsFor(async () => (await packs(station)).length === 2, 'no second pack of the found load', 1_500);
      await screenshot(third.page, `scale-reading-${kind.start.name}`);

      // Once the pan was empty, the next load prints by itself again.
      scale.set(0);
      await third.screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
      scale.set(0.5);
      await printer.waitForJobs(2, 1);
      await waitUntil(async () => (await packs(station)).length === 3, 'the pack of the next load');
      assert.deepEqual(third.consoleErrors.filter((text) => !/favicon/.test(text)), []);
    });
  });
}
