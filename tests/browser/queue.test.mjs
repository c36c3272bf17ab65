// The print queue monitor against the real durable queue: a label sent to a TCP printer that
// refuses the connection failed (nothing was sent, so a retry goes without a question); retried
// once the printer listens, it is delivered byte for byte; a second such job is cancelled. A
// label whose printer, known to answer its status, reset without answering the query behind the
// label may be on paper: its retry asks first.
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { after, describe, it } from 'node:test';
import { holdPort, onlyStatusQueries, waitUntil, ZPL_READY_STATUS } from './support/peers.mjs';
import { screenshot } from './support/station.mjs';
import { ipc, suite } from './support/station_data.mjs';

// After a refused connection the station refuses work for that printer for a while (its
// fail-fast hold). Each suite sets the hold so that no step races it: one hour where a retry
// must be refused, none where a retry must reach the printer.
const HOLD_FOREVER = { MORVENKAST_PRINTER_FAIL_FAST_MS: String(60 * 60 * 1000) };
const NO_HOLD = { MORVENKAST_PRINTER_FAIL_FAST_MS: '0' };
const LABEL = '^XA^FO20,20^A0N,40,40^FDQueue test^FS^XZ';

/**
 * A loopback printer that keeps what it receives, but for the status queries the station asks on
 * connections of their own (they are no print data); `close()` stops it.
 */
function loopbackPrinter(port = 0) {
  const received = [];
  const server = createServer((socket) => {
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => {
      const bytes = Buffer.concat(chunks);
      if (!onlyStatusQueries(bytes)) received.push(bytes.toString('latin1'));
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () =>
      resolve({ port: server.address().port, received, close: () => new Promise((r) => server.close(r)) }),
    );
  });
}

// Loopback ports where nothing listens, each held until this file's tests have ended: a port let
// go could be another test's listener by the time the station connects to it, or before this
// test's printer listens on it again (it listens beside the holder).
const refusingHolds = [];
async function refusingPort() {
  const hold = await holdPort();
  refusingHolds.push(hold);
  return hold.port;
}
after(() => Promise.all(refusingHolds.map((hold) => hold.release())));

function printerConfig(port) {
  return { id: `queue-${port}`, name: `Упаковка ${port}`, active: true, connection: 'tcp', protocol: 'zpl', ip: '127.0.0.1', port };
}

async function sendLabel(station, port) {
  return ipc(station, 'desktop_printer_send_raw', { config: printerConfig(port), dataBase64: Buffer.from(LABEL).toString('base64') }).then(
    (value) => ({ ok: true, value }),
    (error) => ({ ok: false, error: error.message }),
  );
}

/** Sends a label to a printer that refuses it and opens the queue on the job needing attention. */
async function openRefusedJob(ctx) {
  const port = await refusingPort();
  const sent = await sendLabel(ctx.station, port);
  assert.equal(sent.ok, false, JSON.stringify(sent));
  const { page, context } = await ctx.open();
  await page.click('[data-tab-id="printQueue"]');
  const job = page.locator('[data-page="printQueue"] [data-job-id]', { hasText: `Упаковка ${port}` });
  await job.waitFor();
  return { port, page, context, job };
}

describe('print queue monitor', () => {
  const ctx = suite(async () => {}, { env: HOLD_FOREVER });

  it('shows a refused job for attention and refuses a retry while the printer is held unreachable', async () => {
    const { port, page, context, job } = await openRefusedJob(ctx);
    // Nothing left the station: the job failed, said in the page's language with the cause beneath.
    assert.equal(await job.locator('[data-testid="job-state"]').innerText(), 'Ошибка');
    assert.equal(await job.locator('[data-testid="job-reason"]').innerText(), 'Этикетка не отправлена на принтер.');
    assert.match(await job.locator('[data-testid="job-error"]').innerText(), /Connection refused/);
    await screenshot(page, 'queue-failed-job');

    const printer = await loopbackPrinter(port);
    try {
      // A label certainly not printed is retried without a question about duplicates.
      await job.locator('[data-action="retry"]').click();
      await page.locator('[data-page="printQueue"]', { hasText: 'unreachable' }).first().waitFor();
      await screenshot(page, 'queue-retry-refused');
      assert.equal(await page.locator('[data-action="retry-anyway"]').count(), 0);
      assert.deepEqual(printer.received, []);
      await job.waitFor();
    } finally {
      await printer.close();
    }
    await context.close();
  });

  it('asks before retrying a label the printer may have taken', async () => {
    // A printer that answers its status query, and resets a connection that brings a label: the
    // query the station sends behind the label goes unanswered.
    const server = createServer((socket) => {
      socket.once('data', (chunk) => {
        if (chunk.toString('latin1').startsWith('~HS')) socket.write(ZPL_READY_STATUS, 'latin1');
        else socket.resetAndDestroy();
      });
      socket.on('end', () => socket.end());
      socket.on('error', () => {});
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    try {
      const status = await ipc(ctx.station, 'desktop_printer_query_status', printerConfig(port));
      assert.equal(status.supportsBidirectionalStatus, true, JSON.stringify(status));
      assert.equal((await sendLabel(ctx.station, port)).ok, false);
    } finally {
      await new Promise((resolve) => server.close(resolve));
    }
    const { page, context } = await ctx.open();
    await page.click('[data-tab-id="printQueue"]');
    const job = page.locator('[data-page="printQueue"] [data-job-id]', { hasText: `Упаковка ${port}` });
    await job.waitFor();
    assert.equal(await job.locator('[data-testid="job-state"]').innerText(), 'Результат неизвестен');
    assert.match(await job.locator('[data-testid="job-reason"]').innerText(), /этикетка могла быть напечатана/);
    await job.locator('[data-action="retry"]').click();
    await page.locator('[data-action="retry-anyway"]').waitFor();
    await screenshot(page, 'queue-retry-confirmation');
    await page.getByRole('dialog').getByRole('button', { name: 'Назад' }).click();
    await page.locator('[data-action="retry-anyway"]').waitFor({ state: 'detached' });
    await context.close();
  });

  it('cancels a job that needs attention', async () => {
    const port = await refusingPort();
    assert.equal((await sendLabel(ctx.station, port)).ok, false);
    const { page, context } = await ctx.open();
    await page.click('[data-tab-id="printQueue"]');
    const job = page.locator('[data-page="printQueue"] [data-job-id]', { hasText: `Упаковка ${port}` });
    await job.locator('[data-action="cancel"]').click();
    await job.waitFor({ state: 'detached' });
    await page.click('[data-filter="all"]');
    const cancelled = page.locator('[data-page="printQueue"] [data-job-id]', { hasText: `Упаковка ${port}` });
    await cancelled.waitFor();
    assert.equal(await cancelled.locator('[data-testid="job-state"]').innerText(), 'Отменено');
    assert.equal(await cancelled.locator('[data-action]').count(), 0);
    const jobs = await ipc(ctx.station, 'desktop_printer_durable_jobs');
    const stored = (Array.isArray(jobs) ? jobs : jobs.jobs).find((entry) => entry.printerName === `Упаковка ${port}`);
    assert.equal(stored.state, 'cancelled');
    await context.close();
  });
});

describe('print queue retry', () => {
  const ctx = suite(async () => {}, { env: NO_HOLD });

  it('delivers a refused job byte for byte on a retry once the printer listens', async () => {
    const { port, page, context, job } = await openRefusedJob(ctx);
    const printer = await loopbackPrinter(port);
    try {
      await job.locator('[data-action="retry"]').click();
      await job.waitFor({ state: 'detached' });
      await waitUntil(() => printer.received.length > 0, 'the retried label at the printer');
      assert.deepEqual(printer.received, [LABEL]);
    } finally {
      await printer.close();
    }
    await page.click('[data-filter="accepted"]');
    await page.locator('[data-page="printQueue"] [data-job-id]', { hasText: `Упаковка ${port}` }).waitFor();
    await screenshot(page, 'queue-accepted-job');
    await context.close();
  });
});
