// A page opened with a launch token the station does not take (a kept tab or a bookmark of an
// earlier start, an address copied in part), in headless Chromium against the real program: it
// says so in the station's language without claiming why, and the station's address pasted in it
// opens the station.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { openPage, stationSuite } from './support/station.mjs';

const EARLIER_TOKEN = '0'.repeat(32);

describe('page with an earlier start\'s token', () => {
  const suite = stationSuite();

  it('says so in the station\'s language, and opens the station from its address pasted in it', async () => {
    const stale = `${suite.station.baseUrl}#token=${EARLIER_TOKEN}`;
    const first = await openPage(suite.browser, stale);
    const notice = first.page.locator('[data-testid="stale-token"]');
    await notice.waitFor();
    assert.equal(await notice.locator('h1').textContent(), 'Станция не приняла ключ запуска этой страницы');
    const hint = await notice.locator('p').first().textContent();
    assert.match(hint, /вставьте его ниже и нажмите «Открыть»/);
    // Whatever the token is, nothing says the station took a new one, nor sends to a terminal.
    assert.doesNotMatch(hint, /новый ключ|терминал/);
    // A wrong address is refused on the page; the station's own opens it.
    const field = notice.getByLabel('Адрес страницы станции');
    await field.fill(`${suite.station.baseUrl}#token=${'1'.repeat(32)}`);
    await notice.getByRole('button', { name: 'Открыть' }).click();
    await notice.locator('[data-testid="token-refused"]', { hasText: 'Станция не приняла этот ключ запуска' }).waitFor();
    await field.fill(suite.station.baseUrl);
    await notice.getByRole('button', { name: 'Открыть' }).click();
    await notice.locator('[data-testid="token-refused"]', { hasText: 'В этом адресе нет ключа запуска' }).waitFor();
    await field.fill(`  ${suite.station.pageUrl()}  `);
    await notice.getByRole('button', { name: 'Открыть' }).click();
    await first.page.locator('[data-tab-id="weighing"]').waitFor();
    assert.equal(new URL(first.page.url()).hash, `#token=${suite.station.token}`);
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
    await again.page.locator('[data-testid="stale-token"] h1', { hasText: "The station did not take this page's launch token" }).waitFor();
    assert.equal(await again.page.getAttribute('[data-testid="stale-token"]', 'lang'), 'en');
    assert.match(await again.page.locator('[data-testid="stale-token"] p').first().textContent(), /paste it below and press Open/);
    await again.page.getByRole('button', { name: 'Open' }).waitFor();
    await again.context.close();
  });
});
