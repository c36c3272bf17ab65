// Direct access to the station under test: its commands over the IPC the page uses, and its
// operational database read with the sqlite3 command-line shell.
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** Calls a back-end command with its argument object; rejects with the command's error text. */
export async function command(station, name, args = {}) {
  const response = await fetch(`${station.baseUrl}ipc/${name}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': station.token },
    body: JSON.stringify(args),
  });
  const reply = JSON.parse(await response.text());
  if (reply.ok !== true) throw new Error(`${name}: ${reply.error}`);
  return reply.value ?? null;
}

/**
 * The rows a read-only query of "client_data.db" answers, as objects. The station writes beside
 * the query (a checkpoint of its log among it), so the query waits for a lock as the station's own
 * connections do rather than fail on the first one it meets.
 */
export async function query(station, sql) {
  const { stdout } = await run('sqlite3', ['-json', '-cmd', '.timeout 5000', join(station.dataDir, 'client_data.db'), sql], { timeout: 10_000 });
  return stdout.trim() === '' ? [] : JSON.parse(stdout);
}

/** One printer role on a loopback TCP printer speaking ZPL, one job per connection. */
export function zplPrinter(id, name, port) {
  return { id, active: true, name, connection: 'tcp', protocol: 'zpl', ip: '127.0.0.1', port, dpi: 203, compatibilityMode: 'auto', tcpJobBoundary: 'eof' };
}

/**
 * Demo data, every printer role on the loopback printer (ZPL) and the scale on the loopback
 * A&D scale, polled every 50 ms with a stability window of two readings.
 */
export async function prepareStation(station, printer, scale) {
  await command(station, 'desktop_seed_demo_data');
  await command(station, 'desktop_save_printer_config', {
    payload: {
      packPrinter: zplPrinter('pack', 'Pack printer', printer.port),
      boxPrinter: zplPrinter('box', 'Box printer', printer.port),
      palletPrinter: zplPrinter('pallet', 'Pallet printer', printer.port),
      autoPrintOnStable: true,
      serverIp: '',
      language: 'ru',
    },
  });
  await command(station, 'desktop_save_scale_config', {
    payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 },
  });
  await chooseFirstProducts(station);
}

/** The operator chose the first product of the weighing and the fixed-weight screen on a shift before. */
export async function chooseFirstProducts(station) {
  for (const [screen, list] of [
    ['weighing', 'desktop_get_products'],
    ['fixed_weight', 'desktop_get_fixed_weight_products'],
  ]) {
    const [first] = await command(station, list, { payload: '' });
    if (first) await command(station, 'desktop_chosen_product', { payload: { screen, product: first.id } });
  }
}
