// Direct access to the station under test: its commands over the IPC the page uses, and its
// operational database read with the sqlite3 command-line shell.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { waitUntil } from './peers.mjs';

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
  const stdout = await queryShell.run(join(station.dataDir, 'client_data.db'), sql);
  return stdout.trim() === '' ? [] : JSON.parse(stdout);
}

/**
 * One sqlite3 shell for every query of this test process, asked one query at a time. Tests poll
 * the database every few milliseconds, and a shell started for each query cost more processor
 * time than the station under test. Each query opens the file afresh and closes it after, as a
 * shell of its own did: a station that replaces its database (a demo, a restore) is read as it
 * is now. An error ends the shell (`.bail on`), and the next query starts another one.
 */
const queryShell = (() => {
  const QUERY_LIMIT_MS = 10_000;
  let shell = null;
  let queue = Promise.resolve();
  let asked = 0;

  function start() {
    const child = spawn('sqlite3', ['-batch', '-bail', '-json'], { stdio: ['pipe', 'pipe', 'pipe'] });
    const state = { child, stdout: '', stderr: '', ended: false, waiter: null };
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (text) => {
      state.stdout += text;
      state.waiter?.();
    });
    child.stderr.on('data', (text) => {
      state.stderr += text;
    });
    child.on('error', (error) => {
      state.stderr += String(error);
    });
    child.on('close', () => {
      state.ended = true;
      if (shell === state) shell = null;
      state.waiter?.();
    });
    // Idle between queries, the shell must not keep this test process alive.
    hold(state, false);
    return state;
  }

  function hold(state, held) {
    for (const handle of [state.child, state.child.stdin, state.child.stdout, state.child.stderr]) {
      if (held) handle.ref?.();
      else handle.unref?.();
    }
  }

  function quoted(path) {
    return `"${path.replaceAll('\\', '\\\\').replaceAll('"', '\\"')}"`;
  }

  async function ask(database, sql) {
    shell ??= start();
    const state = shell;
    const mark = `-- end of query ${++asked} --`;
    state.stdout = '';
    state.stderr = '';
    hold(state, true);
    try {
      state.child.stdin.write(`.open ${quoted(database)}\n.timeout 5000\n${sql}\n;\n.open\n.print ${mark}\n`);
      const deadline = Date.now() + QUERY_LIMIT_MS;
      for (;;) {
        const at = state.stdout.indexOf(`${mark}\n`);
        if (at >= 0) return state.stdout.slice(0, at);
        if (state.ended) throw new Error(`sqlite3 ended on ${sql}: ${state.stderr.trim()}`);
        const left = deadline - Date.now();
        if (left <= 0) {
          state.child.kill('SIGKILL');
          if (shell === state) shell = null;
          throw new Error(`sqlite3 took over ${QUERY_LIMIT_MS} ms on ${sql}`);
        }
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, left);
          state.waiter = () => {
            clearTimeout(timer);
            resolve();
          };
        });
        state.waiter = null;
      }
    } finally {
      if (!state.ended) hold(state, false);
    }
  }

  return {
    run(database, sql) {
      const answer = queue.then(() => ask(database, sql));
      queue = answer.catch(() => {});
      return answer;
    },
  };
})();

/** One printer role on a loopback TCP printer speaking ZPL, one job per connection. */
export function zplPrinter(id, name, port) {
  return { id, active: true, name, connection: 'tcp', protocol: 'zpl', ip: '127.0.0.1', port, dpi: 203, compatibilityMode: 'auto', tcpJobBoundary: 'eof' };
}

/**
 * The pack and box labels on loopback ZPL printers (the box's on the pack's printer unless it
 * has one of its own; the pack printer speaking `packProtocol` when given) and the scale on the
 * loopback A&D scale, polled every 50 ms with a stability window of two readings.
 */
export async function useLoopbackDevices(station, { printer, boxPrinter = printer, scale, autoPrintOnStable = true, packProtocol = 'zpl' }) {
  await command(station, 'desktop_save_printer_config', {
    payload: { packPrinter: { ...zplPrinter('pack', 'Pack printer', printer.port), protocol: packProtocol }, boxPrinter: zplPrinter('box', 'Box printer', boxPrinter.port), autoPrintOnStable, serverIp: '', language: 'ru' },
  });
  await command(station, 'desktop_save_scale_config', {
    payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 },
  });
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

/**
 * Until a further Повтор of pack `packId` is a deliberate copy: the station takes no second copy
 * of a label within a second of its last repeat, so this waits for the station's own record of
 * that repeat to be that old.
 */
export function pastRepeatWindow(station, packId) {
  return waitUntil(async () => {
    const [{ at }] = await query(station, `SELECT MAX(updated_at_ms) AS at FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${packId}:%'`);
    return at === null || Date.now() - at > 1_200;
  }, 'the repeat window of the pack over');
}
