import { prepareStation, command, zplPrinter } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale, holdPort } from './support/peers.mjs';
import { launchBrowser, openPage, startStation, screenshot } from './support/station.mjs';
const [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
await prepareStation(station, printer, scale);
const held = await holdPort();
await command(station, 'desktop_save_printer_config', { payload: { packPrinter: zplPrinter('pack', 'Pack ZPL', held.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' } });
const a = await openPage(browser, station.pageUrl());
const screen = a.page.locator('[data-testid="weighing-page"]');
await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
for (const kg of [0.5, 0.61, 0.72]) {
  scale.set(0);
  await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
  scale.set(kg);
  const alert = a.page.locator('[data-testid="station-alert"]');
  await alert.waitFor({ timeout: 20000 });
  console.log('ALERT', JSON.stringify(await alert.innerText()));
  await a.page.getByRole('dialog').filter({ has: alert }).getByRole('button').first().click();
}
await new Promise((r) => setTimeout(r, 1500));
console.log('BODY', (await a.page.locator('body').innerText()).slice(0, 3000));
await screenshot(a.page, 'exp-fail');
await browser.close(); await station.stop(); await printer.close(); await scale.close(); await held.release();
