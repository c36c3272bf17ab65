// The page's first words on a Russian station, against the real program with demo data, a
// loopback A&D scale and a loopback ZPL printer that answers its status: nothing in English is
// ever drawn while the window loads, and after the printer took a label and reset the connection
// the chip says what the printer answers, not that it is out of reach.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { prepareStation, query } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, startStation } from './support/station.mjs';

// Every text the page draws, from its first paint on: a word shown for a moment counts too.
const WATCH_TEXTS = `
  window.__drawn = new Set();
  const note = () => {
    const text = document.body?.innerText;
    if (text) window.__drawn.add(text);
  };
  new MutationObserver(note).observe(document, { childList: true, subtree: true, characterData: true });
`;

describe('the first words of a Russian page', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let context;
  let page;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startArmedPrinter(), startTcpScale()]);
    printer.answerStatus();
    await prepareStation(station, printer, scale);
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  const screen = () => page.locator('[data-testid="weighing-page"]');

  it('draws no English word while the window loads', async () => {
    ({ page, context } = await openPage(browser, station.pageUrl(), { prepare: (target) => target.addInitScript(WATCH_TEXTS) }));
    await screen().locator('[data-testid="scale-status"]', { hasText: 'Подключено' }).waitFor();
    const drawn = await page.evaluate(() => [...window.__drawn]);
    assert.ok(drawn.length > 0, 'the texts drawn were watched');
    assert.deepEqual(
      drawn.filter((text) => /Loading/i.test(text)),
      [],
      'no English wait',
    );
  });

  it('shows the printer as it answers after it took a label and reset the connection', async () => {
    const chip = screen().locator('[data-testid="printer-status"]');
    await chip.filter({ hasText: 'Принтер готов' }).waitFor();
    scale.set(0);
    await screen().locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    await waitUntil(async () => (await query(station, 'SELECT COUNT(*) AS count FROM pack'))[0].count === 0, 'no pack yet');
    // The chip as it shows after the station told the page of the reset: that word comes on the
    // event stream, beside the answer that opens the dialog, and may come after it, so the chip's
    // earlier "ready" is no answer yet.
    await page.evaluate(() => {
      window.__chipAfterReset = [];
      let told = false;
      window.desktopBridge.on('printer-status-update', (payload) => {
        if (payload?.status === 'error') told = true;
      });
      const screen = document.querySelector('[data-testid="weighing-page"]');
      new MutationObserver(() => {
        const shown = screen.querySelector('[data-testid="printer-status"]')?.innerText;
        if (told && shown !== window.__chipAfterReset.at(-1)) window.__chipAfterReset.push(shown);
      }).observe(screen, { subtree: true, childList: true, characterData: true });
    });
    printer.arm('reset-after-label', 'reset-after-label');
    const from = printer.connections.length;
    scale.set(0.64);
    await printer.waitForConnections(from, 1);
    await page.locator('[role="dialog"] button', { hasText: 'ПОНЯТНО' }).click();
    // The printer answers its status all along: the chip says so once it was asked again.
    await page.waitForFunction(() => window.__chipAfterReset.at(-1) === 'Принтер готов', undefined, { timeout: 10_000 });
    assert.notEqual(await chip.innerText(), 'Принтер недоступен');
  });
});
