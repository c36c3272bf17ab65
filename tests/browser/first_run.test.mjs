// What a newcomer meets first with a headless station: the page address printed whole with its
// launch token; a page opened without the token saying how to get one, in place of a station
// that looks empty; and a fresh page (a headless page's storage is new on every start) in the
// language saved in the station's settings.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { waitUntil } from './support/peers.mjs';
import { openPage, screenshot } from './support/station.mjs';
import { ipc, suite } from './support/station_data.mjs';

describe('first run of a headless station', () => {
  const ctx = suite();

  it('prints the page address with its launch token', async () => {
    const line = await waitUntil(
      () => ctx.station.output.split('\n').find((text) => text.startsWith('station page: ')),
      'the station page line',
    );
    assert.equal(line, `station page: ${ctx.station.pageUrl()}`);
  });

  it('tells a page opened without the token how to get one', async () => {
    const { page, context, consoleErrors } = await openPage(ctx.browser, ctx.station.baseUrl);
    const notice = page.locator('[data-testid="no-token"]');
    await notice.locator('h1', { hasText: 'Страница открыта без ключа запуска' }).waitFor();
    assert.match(await notice.innerText(), /station page: http:\/\/127\.0\.0\.1:…\/#token=…/);
    assert.equal(await page.locator('[data-tab-id="weighing"]').count(), 0);
    await screenshot(page, 'first-run-no-token');
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });

  it('starts a fresh page in the language saved in the settings', async () => {
    await ipc(ctx.station, 'desktop_set_language', { language: 'de' });
    const { page, context } = await ctx.open();
    await page.locator('[data-tab-id="settings"]', { hasText: 'Einstellungen' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('morvenkast_language')), 'de');
    await context.close();
  });
});
