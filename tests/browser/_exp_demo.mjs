import { command, zplPrinter } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale } from './support/peers.mjs';
import { launchBrowser, openPage, startStation } from './support/station.mjs';
const [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
await command(station, 'desktop_save_printer_config', { payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' } });
await command(station, 'desktop_save_scale_config', { payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 } });
const a = await openPage(browser, station.pageUrl());
await a.page.locator('[data-testid="printer-status"]').waitFor();
for (let i = 0; i < 4; i++) { await new Promise((r) => setTimeout(r, 1000)); console.log('chip', i, await a.page.locator('[data-testid="printer-status"]').textContent()); }
const r = await a.page.evaluate(() => window.desktopBridge.invoke('seed-demo-data'));
console.log('seed', JSON.stringify(r));
for (let i = 0; i < 12; i++) { await new Promise((r) => setTimeout(r, 1000)); const chip = a.page.locator('[data-testid="printer-status"]'); console.log('after demo', i, (await chip.count()) ? await chip.textContent() : '(none)'); }
console.log(a.consoleErrors.slice(0, 10));
await browser.close(); await station.stop(); await printer.close(); await scale.close();
