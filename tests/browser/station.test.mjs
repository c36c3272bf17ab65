// The web front end served by the real morvenkast_webview, driven in headless Chromium.
import assert from 'node:assert/strict';
import { createSocket } from 'node:dgram';
import { after, before, describe, it } from 'node:test';
import { command } from './support/backend.mjs';
import { waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation, stationSuite } from './support/station.mjs';

const PAGES = [
  ['weighing', 'Станция маркировки'],
  ['fixedWeight', 'Фиксированный вес'],
  ['printJob', 'Маркировка по заданию'],
  ['printQueue', 'Очередь печати'],
  ['printerDiagnostics', 'Диагностика принтеров'],
  ['products', 'Номенклатура'],
  ['settings', 'Настройки'],
];

describe('station front end in the real program', () => {
  const suite = stationSuite();

  it('serves the page with its fonts and installs a bridge that no script can replace', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl());
    await page.locator('[data-tab-id="weighing"]').waitFor();
    const bridge = await page.evaluate(() => {
      const before = window.desktopBridge;
      try {
        window.desktopBridge = { runtime: 'fake' };
      } catch {
        // assignment to a read-only property throws in strict code only
      }
      return { same: window.desktopBridge === before, runtime: window.desktopBridge.runtime, keys: Object.keys(window.desktopBridge).sort() };
    });
    assert.deepEqual(bridge, { same: true, runtime: 'webview', keys: ['invoke', 'on', 'runtime', 'send', 'stream'] });
    const fonts = await page.evaluate(async () => {
      const names = ['Inter-Regular', 'Roboto-Bold', 'Montserrat-Regular', 'Ubuntu-Bold'];
      return Promise.all(names.map(async (name) => (await fetch(`/fonts/label-fonts/${name}.ttf`)).headers.get('content-type')));
    });
    assert.deepEqual(fonts, ['font/ttf', 'font/ttf', 'font/ttf', 'font/ttf']);
    const warmup = await page.evaluate(() => window.desktopBridge.invoke('printer:warmup-bg'));
    assert.deepEqual(warmup, { ok: true, skipped: 'Backend generator renders static content inline' });
    await context.close();
  });

  it('passes the back end\'s error text through the bridge and refuses a page without the token', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl());
    await page.locator('[data-tab-id="weighing"]').waitFor();
    const error = await page.evaluate(() => window.desktopBridge.invoke('close-box', null).then(() => 'resolved', (e) => e.message));
    assert.equal(error, 'invalid args `payload` for command `desktop_close_box`: invalid type: null, expected struct CloseBoxPayload');
    // A command that answers its failure as an object resolves; the page reads `success`.
    const rollback = await page.evaluate(() => window.desktopBridge.invoke('updater:rollback', 'no-such-backup'));
    assert.deepEqual(rollback, { message: 'Backup not found: no-such-backup', success: false });
    const refused = await page.evaluate(async () => {
      const response = await fetch('/ipc/desktop_quit_app', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': 'wrong' }, body: '{}' });
      return response.status;
    });
    assert.notEqual(refused, 200);
    await context.close();

    // Without the token the page says how to get one instead of showing an empty station.
    const withoutToken = await openPage(suite.browser, suite.station.baseUrl);
    await withoutToken.page.locator('[data-testid="no-token"]').waitFor();
    const noShell = await withoutToken.page.evaluate(() => window.desktopBridge.invoke('get-identity').then(() => 'resolved', (e) => e.message));
    assert.equal(noShell, 'desktop shell is not reachable: the page address carries no IPC token');
    await withoutToken.context.close();
  });

  it('opens every page from the sidebar in Russian', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl());
    await page.locator('[data-tab-id="weighing"]').waitFor();
    assert.equal(await page.getAttribute('html', 'class'), 'light');
    for (const [id, title] of PAGES) {
      await page.click(`[data-tab-id="${id}"]`);
      await page.locator(`[data-page="${id}"] h1`, { hasText: title }).first().waitFor();
      assert.equal(await page.getAttribute(`[data-tab-id="${id}"]`, 'aria-current'), 'page');
      await screenshot(page, `page-${id}`);
    }
    // Station pages stay alive while hidden; other pages are created only while shown.
    assert.equal(await page.locator('[data-page="weighing"]').count(), 1);
    assert.equal(await page.locator('[data-page="printQueue"]').count(), 0);
    await context.close();
  });

  it('shows the durable print queue the back end answers, without a refusal', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl());
    await page.click('[data-tab-id="printQueue"]');
    await page.locator('[data-page="printQueue"]', { hasText: 'Заданий в этом разделе нет' }).waitFor();
    assert.equal(await page.locator('[data-page="printQueue"] [role="alert"]').count(), 0);
    await context.close();
  });

  it('switches the language at once on every screen and keeps it across a reload', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl());
    await page.click('[data-tab-id="settings"]');
    await page.click('[data-lang="en"]');
    await page.locator('[data-tab-id="printQueue"]', { hasText: 'Print Queue' }).waitFor();
    await page.locator('[data-page="settings"] h1', { hasText: 'Settings' }).waitFor();
    await screenshot(page, 'settings-english');
    await page.click('[data-lang="de"]');
    await page.locator('[data-tab-id="printQueue"]', { hasText: 'Druckwarteschlange' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('morvenkast_language')), 'de');
    await page.reload();
    await page.locator('[data-tab-id="settings"]', { hasText: 'Einstellungen' }).waitFor();
    await page.click('[data-tab-id="settings"]');
    await page.click('[data-lang="uk"]');
    await page.locator('[data-tab-id="weighing"]', { hasText: 'Ваговий товар' }).waitFor();
    await context.close();
  });

  it('switches to the dark theme from the settings', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl());
    await page.click('[data-tab-id="settings"]');
    // The choice in whichever language the test before left the page.
    await page.getByRole('button', { name: /^(Тёмная|Dark|Dunkel|Темна)$/ }).click();
    assert.equal(await page.getAttribute('html', 'class'), 'dark');
    await screenshot(page, 'settings-dark');
    await context.close();
  });

  it('runs the runtime check page and finds the whole back end running', async () => {
    const { page, context } = await openPage(suite.browser, suite.station.pageUrl('?diagnostics=true'));
    const status = page.locator('[data-testid="runtime-status"]');
    // The checks answer some time after the page shows: wait for their answer.
    await page.waitForFunction(() => {
      const text = document.querySelector('[data-testid="runtime-status"]')?.textContent;
      return Boolean(text) && !text.startsWith('Инициализация');
    });
    // The station under test runs every worker, so no part is missing (which part is reported
    // first when one is missing is a front-end unit test).
    assert.equal(await status.innerText(), 'Backend storage, SQLite, scale worker, сеть, HTTP-вход и TCP-печать готовы');
    await screenshot(page, 'runtime-check');
    await context.close();
  });

  it('ends the program from the sidebar exit', async () => {
    const { page } = await openPage(suite.browser, suite.station.pageUrl());
    await page.click('[data-testid="sidebar-exit"]');
    const result = await Promise.race([suite.station.exited, new Promise((r) => setTimeout(() => r('still running'), 15000))]);
    assert.deepEqual(result, { code: 0, signal: null });
  });
});

/** A UDP port of 127.0.0.1 free a moment ago: the station's discovery is given it. */
async function freeUdpPort() {
  const socket = createSocket('udp4');
  await new Promise((resolve) => socket.bind(0, '127.0.0.1', resolve));
  const { port } = socket.address();
  await new Promise((resolve) => socket.close(resolve));
  return port;
}

describe('the server status beside a server\'s announcement', () => {
  let station;
  let browser;
  let discovery;
  before(async () => {
    discovery = await freeUdpPort();
    station = await startStation({ env: { MORVENKAST_DISCOVERY_PORT: String(discovery) } });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await station?.stop();
  });

  it('stays what the station says when any host announces a server', async () => {
    const { page, context } = await openPage(browser, station.pageUrl());
    const status = page.locator('[data-testid="server-status"]');
    await status.waitFor();
    assert.equal(await status.innerText(), 'Отключено');
    await page.evaluate(() => {
      window.__found = 0;
      window.desktopBridge.on('discovery-event', (payload) => {
        if (payload?.type === 'server-found' && payload.status === undefined) window.__found += 1;
      });
    });
    // One datagram, from this host as from any other: the page hears the station tell of it.
    const sender = createSocket('udp4');
    const announcement = Buffer.from(JSON.stringify({ type: 'MORVENKAST_SERVER', port: 8000 }));
    try {
      await waitUntil(async () => {
        await new Promise((resolve) => sender.send(announcement, discovery, '127.0.0.1', resolve));
        return (await page.evaluate(() => window.__found)) > 0;
      }, 'the announcement told to the page');
    } finally {
      sender.close();
    }
    // What the page heard is drawn by now.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    assert.equal(await command(station, 'desktop_get_server_status'), 'disconnected');
    assert.equal(await status.innerText(), 'Отключено');
    await context.close();
  });
});
