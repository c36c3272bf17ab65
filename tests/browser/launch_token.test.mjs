// A page opened with a launch token the station no longer takes (a kept tab or a bookmark of an
// earlier start), in headless Chromium against the real program.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { openPage, stationSuite } from './support/station.mjs';

const EARLIER_TOKEN = '0'.repeat(32);

describe('page with an earlier start\'s token', () => {
  const suite = stationSuite();

  it('says so in the station\'s language and how to open the station\'s current address', async () => {
    const stale = `${suite.station.baseUrl}#token=${EARLIER_TOKEN}`;
    const first = await openPage(suite.browser, stale);
    const notice = first.page.locator('[data-testid="stale-token"]');
    await notice.waitFor();
    assert.equal(await notice.locator('h1').textContent(), 'Страница открыта с прежним ключом запуска');
    assert.match(await notice.locator('p').textContent(), /«station page: http:\/\/127\.0\.0\.1:…\/#token=…»/);
    await first.context.close();

    // The station's language is English now; a tab of its own (nothing stored) follows it.
    const current = await openPage(suite.browser, suite.station.pageUrl());
    await current.page.locator('[data-tab-id="weighing"]').waitFor();
    const status = await current.page.evaluate(async (token) => {
      const response = await fetch('/ipc/desktop_set_language', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': token },
        body: JSON.stringify({ payload: { language: 'en' } }),
      });
      return (await response.json()).ok;
    }, suite.station.token);
    assert.equal(status, true);
    await current.context.close();

    const again = await openPage(suite.browser, stale);
    await again.page.locator('[data-testid="stale-token"] h1', { hasText: 'This page carries an earlier launch token' }).waitFor();
    assert.equal(await again.page.getAttribute('[data-testid="stale-token"]', 'lang'), 'en');
    assert.match(await again.page.locator('[data-testid="stale-token"] p').textContent(), /"station page: http:\/\/127\.0\.0\.1:…\/#token=…"/);
    await again.context.close();
  });
});
