import { prepareStation, command } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale } from './support/peers.mjs';
import { launchBrowser, openPage, startStation } from './support/station.mjs';
const [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
await prepareStation(station, printer, scale);
const a = await openPage(browser, station.pageUrl());
await a.page.locator('[data-testid="printer-status"]').waitFor();
await new Promise((r) => setTimeout(r, 3000));
console.log('A chip', await a.page.locator('[data-testid="printer-status"]').textContent());
const b = await openPage(browser, station.pageUrl());
await b.page.locator('[data-testid="printer-status"]').waitFor();
await new Promise((r) => setTimeout(r, 3000));
console.log('B chip', await b.page.locator('[data-testid="printer-status"]').textContent());
await a.page.getByRole('button', { name: 'Работать в этом окне' }).click();
await a.page.locator('[data-testid="printer-status"]').waitFor();
for (let i = 0; i < 6; i++) { await new Promise((r) => setTimeout(r, 1000)); console.log('A chip after take', i, await a.page.locator('[data-testid="printer-status"]').textContent()); }
console.log(a.consoleErrors.slice(0, 10));
await browser.close(); await station.stop(); await printer.close(); await scale.close();
