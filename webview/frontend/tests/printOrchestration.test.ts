import { describe, expect, it, vi } from 'vitest';
import { CommandRefusedError, unwrapEnvelope } from '../src/bridge/shellTransport';
import { bytesToBase64 } from '../src/print/encoders/bytes';
import { encodePortableRaster } from '../src/print/encoders/portableRaster';
import { type CommandCall, deliveryFailureOutcome } from '../src/print/orchestration/commandCall';
import { createLabelPrinter, type BitmapModule } from '../src/print/orchestration/printLabel';
import { detectPrinterCapabilities, endpointKey, resolutionClass } from '../src/print/orchestration/printerCapabilities';
import { testLabel, warmupPrinters } from '../src/print/orchestration/printerWarmup';
import { recordAndPrint } from '../src/print/orchestration/recordAndPrint';
import { collectNativeZplBarcodeCommands } from '../src/print/raster/nativeZpl';
import type { MonoBitmap } from '../src/print/raster/monoBitmap';

type Reply = unknown | ((payload: any) => unknown);

function backend(replies: Record<string, Reply>) {
  const calls: Array<{ command: string; payload: any }> = [];
  const call: CommandCall = async (command, args) => {
    calls.push({ command, payload: args.payload });
    const reply = replies[command];
    if (typeof reply === 'function') return (reply as (payload: any) => unknown)(args.payload);
    return reply ?? null;
  };
  return { call, calls, names: () => calls.map((entry) => entry.command) };
}

const bitmap: MonoBitmap = { widthDots: 16, heightDots: 2, bytesPerRow: 2, mono: new Uint8Array(4), renderMs: 1.25, dpi: 203 };

function bitmapModule() {
  const render = vi.fn(async (_request: unknown, _options?: { omitNativeZplBarcodes?: boolean }) => bitmap);
  const module: BitmapModule = { renderWebviewBitmap: render, collectNativeZplBarcodeCommands, encodePortableRaster, bytesToBase64 };
  return { module, render, load: vi.fn(async () => module) };
}

function printer(replies: Record<string, Reply>) {
  const server = backend(replies);
  const bitmaps = bitmapModule();
  const log = { log: vi.fn(), error: vi.fn() };
  const { printLabel, printLabelResult } = createLabelPrinter({ call: server.call, loadBitmapModule: bitmaps.load, log, now: () => 0 });
  return { printLabel, printLabelResult, server, bitmaps, log };
}

const labelRoll = { ready: true, printTarget: 'label-roll', backend: 'zpl-hybrid' };
const doc = { canvas: { width: 464, height: 320 }, widthMm: 58, heightMm: 40, elements: [] as unknown[] };
const zplPrinter = { id: 'p1', connection: 'tcp', ip: '127.0.0.1', port: 9100, protocol: 'zpl', dpi: 203 };

describe('label print roads', () => {
  it('prints natively with one plan of each kind and never loads the bitmap module', async () => {
    const { printLabel, server, bitmaps } = printer({
      desktop_printer_plan_backend: labelRoll,
      desktop_printer_plan_generation: { nativeEligible: true, effectiveProtocol: 'zpl' },
    });
    expect(await printLabel({ labelDoc: doc, data: { a: 1 }, printerConfig: zplPrinter, printJobId: ' record-pack:9 ' })).toBe('sent');
    expect(server.names()).toEqual(['desktop_printer_plan_backend', 'desktop_printer_plan_generation', 'desktop_printer_generate_and_send']);
    expect(server.calls[2].payload).toEqual({ config: { ...zplPrinter, jobIdempotencyKey: 'record-pack:9' }, doc, data: { a: 1 } });
    expect(bitmaps.load).not.toHaveBeenCalled();
  });

  it('puts the station\'s demonstration line on the label on every road while the station runs on its sample data, and nothing outside', async () => {
    const mark = { id: 'morvenkast-demo-mark', type: 'text', x: 229, y: 6, w: 226, h: 32, text: 'DEMO', fontSize: 25.6, textAlign: 'right' };
    for (const nativeEligible of [true, false]) {
      for (const demoMark of [mark, null]) {
        const { printLabel, server, bitmaps } = printer({ desktop_printer_plan_backend: { ...labelRoll, demoMark }, desktop_printer_plan_generation: { nativeEligible } });
        expect(await printLabel({ labelDoc: doc, printerConfig: zplPrinter })).toBe('sent');
        const drawnDoc = nativeEligible ? server.calls[2].payload.doc : (bitmaps.render.mock.calls[0][0] as { doc: typeof doc }).doc;
        expect(drawnDoc.elements, `${nativeEligible} ${JSON.stringify(demoMark)}`).toEqual(demoMark ? [mark] : []);
        expect(server.calls[1].payload.doc).toEqual(drawnDoc);
      }
    }
    expect(doc.elements).toEqual([]);
  });

  it('sends nothing to a printer role that is switched off', async () => {
    const { printLabel, server, log } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: true } });
    expect(await printLabel({ labelDoc: doc, printerConfig: { ...zplPrinter, name: 'Pack', active: false } })).toBe('failed');
    expect(server.names()).toEqual([]);
    expect(String(log.error.mock.calls[0][1])).toContain('printer Pack is not set up');
  });

  it('prints through the default Windows printer without a printer configuration', async () => {
    const { printLabel, server, bitmaps } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: false } });
    expect(await printLabel({ labelDoc: doc })).toBe('sent');
    const config = server.calls[0].payload.config;
    expect(config).toMatchObject({ id: 'browser-driver', connection: 'windows_driver', protocol: 'browser', dpi: 203, printTarget: 'label-roll', name: 'Windows default printer', driverName: '' });
    expect(server.names()[2]).toBe('desktop_printer_send_driver_bitmap');
    expect(server.calls[2].payload).toEqual({ config, widthDots: 16, heightDots: 2, dataBase64: 'AAAAAA==' });
    expect(bitmaps.render).toHaveBeenCalledWith({ config, doc, data: {} }, { omitNativeZplBarcodes: false });
  });

  it('prints a pallet document as a page sheet at the planned resolution', async () => {
    const palletDoc = { ...doc, canvas: { ...doc.canvas, labelType: 'Pallet' } };
    const { printLabel, server, log } = printer({
      desktop_printer_plan_backend: { ready: true, printTarget: 'page-sheet', backend: 'windows-gdi-page', rasterDpi: 300, pageWidthMm: 210, pageHeightMm: 297, fitMode: 'fit-printable' },
    });
    expect(await printLabel({ labelDoc: palletDoc, printerName: ' Office ' })).toBe('sent');
    expect(server.calls[0].payload.config).toMatchObject({ printTarget: 'page-sheet', dpi: 300, driverName: 'Office', name: 'Office' });
    expect(server.names()).toEqual(['desktop_printer_plan_backend', 'desktop_printer_send_driver_page']);
    expect(server.calls[1].payload).toMatchObject({
      widthDots: 16,
      pageWidthMm: 210,
      marginsMm: { top: 0, right: 0, bottom: 0, left: 0 },
      fitMode: 'fit-printable',
      documentName: 'Morvenkast pallet sheet',
    });
    expect(log.log).toHaveBeenCalledWith('[WebviewPrint] page-sheet backend=windows-gdi-page raster=300dpi source=16x2 render=1.3ms');
  });

  it('rasters a ZPL label and lets the printer draw the EAN-13', async () => {
    const labelDoc = { ...doc, elements: [{ type: 'barcode', barcodeType: 'ean13', value: '4600000000008', x: 0, y: 0, w: 300, h: 80 }, { type: 'table', columns: [{ key: 'a' }] }] };
    const { printLabel, server, bitmaps, log } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: false } });
    expect(await printLabel({ labelDoc, printerConfig: zplPrinter })).toBe('sent');
    expect(bitmaps.render.mock.calls[0][1]).toEqual({ omitNativeZplBarcodes: true });
    const sent = server.calls[2];
    expect(sent.command).toBe('desktop_printer_send_fallback_raw');
    const stream = atob(sent.payload.dataBase64);
    expect(stream).toContain('^GFA,4,4,2,,:^FS\n^FO7,0^BY3,3.0,80^BEN,80,N,N^FD4600000000008^FS\n^XZ');
    expect(log.log.mock.calls[0][0]).toMatch(/^\[WebviewPrint\] fallback protocol=zpl render=1\.3ms total=0\.0ms bytes=\d+ nativeBarcodes=1$/);
  });

  const failures: Array<{ name: string; options: unknown; replies: Record<string, Reply>; calls: number }> = [
    { name: 'a plan that is not ready', options: { labelDoc: doc, printerConfig: zplPrinter }, replies: { desktop_printer_plan_backend: { ready: false, reasons: ['a', 'b'] } }, calls: 1 },
    { name: 'a protocol without raster encoder', options: { labelDoc: doc, printerConfig: { ...zplPrinter, protocol: 'escpos' } }, replies: { desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: false } }, calls: 2 },
    { name: 'label data as a list', options: { labelDoc: doc, data: [] }, replies: {}, calls: 0 },
    { name: 'a printer configuration that is not an object', options: { labelDoc: doc, printerConfig: 'zpl' }, replies: {}, calls: 0 },
  ];
  for (const { name, options, replies, calls } of failures) {
    it(`fails for ${name} without sending`, async () => {
      const { printLabel, server, log } = printer(replies);
      expect(await printLabel(options)).toBe('failed');
      expect(server.calls).toHaveLength(calls);
      expect(log.error.mock.calls[0][0]).toBe('[WebviewPrint] print-label failed:');
    });
  }

  // The back end's answer as the shell sends it, read by the page's own envelope reader: what the
  // delivery did is a field of the answer, never read from the error's words.
  const refusal = (envelope: Record<string, unknown>) => () => unwrapEnvelope(200, JSON.stringify(envelope));
  const deliveries: Array<{ name: string; reply: () => unknown; outcome: string }> = [
    { name: 'a delivery the printer may have taken (reset after the label)', reply: refusal({ ok: false, error: 'connection reset by peer', delivery: 'uncertain' }), outcome: 'uncertain' },
    { name: 'an unconfirmed delivery whose text says nothing of it', reply: refusal({ ok: false, error: 'printer did not confirm', delivery: 'uncertain' }), outcome: 'uncertain' },
    { name: 'a delivery certainly not sent (connection refused)', reply: refusal({ ok: false, error: 'connection refused', delivery: 'failed' }), outcome: 'failed' },
    { name: 'a refusal whose text merely looks unconfirmed', reply: refusal({ ok: false, error: 'DELIVERY_UNCERTAIN: sent 1 byte' }), outcome: 'failed' },
    { name: 'a refusal with an unknown delivery word', reply: refusal({ ok: false, error: 'x', delivery: 'maybe' }), outcome: 'failed' },
    { name: 'a plain refusal (queue full)', reply: () => { throw new CommandRefusedError('queue full'); }, outcome: 'failed' },
    { name: 'no answer at all', reply: () => { throw new TypeError('Failed to fetch'); }, outcome: 'uncertain' },
    { name: 'a garbled answer', reply: refusal({ ok: 'maybe' }), outcome: 'uncertain' },
  ];
  for (const { name, reply, outcome } of deliveries) {
    it(`reads ${name} as ${outcome}, with its reason`, async () => {
      const { printLabelResult } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: true }, desktop_printer_generate_and_send: reply });
      const result = await printLabelResult({ labelDoc: doc, printerConfig: zplPrinter });
      expect(result.outcome).toBe(outcome);
      expect(result.reason).toBeTruthy();
      let thrown: unknown;
      try {
        reply();
      } catch (error) {
        thrown = error;
      }
      expect(deliveryFailureOutcome(thrown)).toBe(outcome);
    });
  }
});

describe('a label the rasteriser refuses', () => {
  it('is refused before the printer, with the rasteriser\'s words, and recorded packs say so', async () => {
    const { printLabelResult, server, bitmaps } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: false } });
    bitmaps.render.mockRejectedValue(new Error('table t3 takes more drawing than one label may cost'));
    const options = { labelDoc: doc, printerConfig: { ...zplPrinter, protocol: 'epl' } };
    expect(await printLabelResult(options)).toEqual({ outcome: 'failed', reason: 'table t3 takes more drawing than one label may cost', refused: true });
    expect(server.names()).not.toContain('desktop_printer_send_fallback_raw');
    const recorded = backend({ desktop_record_pack: { success: true, packId: 7, boxNumber: '1' } });
    const answer = await recordAndPrint(recorded.call, printLabelResult, { record: { number: '1' }, ...options });
    expect(answer).toMatchObject({ printOutcome: 'failed', printRefused: true, printError: 'table t3 takes more drawing than one label may cost' });
    // A printer that fails is no refusal.
    const down = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: true }, desktop_printer_generate_and_send: () => { throw new CommandRefusedError('connection refused'); } });
    expect(await down.printLabelResult(options)).not.toHaveProperty('refused');
    // A label the back end would not generate (a barcode value over its symbology's limit) is
    // refused as well: nothing went to the printer.
    const tooLong = 'barcode code128 exceeds its 80-byte limit';
    const generated = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: true }, desktop_printer_generate_and_send: () => { throw new CommandRefusedError(tooLong, null, null, true); } });
    expect(await generated.printLabelResult(options)).toEqual({ outcome: 'failed', reason: tooLong, refused: true });
  });
});

describe('a label held at the printer', () => {
  // The printer took the label and answered that it is stopped: the label waits in it and comes
  // out once it is ready, so it is unconfirmed and says why, from the print road to the record.
  const holds: Array<{ held: string; delivery?: string }> = [
    { held: 'paused', delivery: 'uncertain' },
    { held: 'paper_out', delivery: 'uncertain' },
    { held: 'head_open', delivery: 'uncertain' },
    { held: 'paused' },
  ];
  for (const { held, delivery } of holds) {
    it(`reads a label held ${held}${delivery ? '' : ' (no delivery field)'} as unconfirmed and names the hold`, async () => {
      const reply = () => unwrapEnvelope(200, JSON.stringify({ ok: false, error: 'printer reports paused', ...(delivery ? { delivery } : {}), held }));
      const { printLabelResult } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: true }, desktop_printer_generate_and_send: reply });
      const result = await printLabelResult({ labelDoc: doc, printerConfig: zplPrinter, jobIdempotencyKey: 'record-pack:3' });
      expect(result).toEqual({ outcome: 'uncertain', reason: 'printer reports paused', held });
      const server = backend({ desktop_record_pack: { success: true, packId: 3, boxNumber: '1' } });
      const recorded = await recordAndPrint(server.call, async () => result, { record: { number: '1' }, labelDoc: doc, printerConfig: zplPrinter });
      expect(recorded).toMatchObject({ printOutcome: 'uncertain', printHeld: held, printError: 'printer reports paused' });
    });
  }

  it('names no hold for an unknown word or a plain unconfirmed label', async () => {
    for (const envelope of [{ ok: false, error: 'x', delivery: 'uncertain', held: 'sleeping' }, { ok: false, error: 'x', delivery: 'uncertain' }]) {
      const { printLabelResult } = printer({ desktop_printer_plan_backend: labelRoll, desktop_printer_plan_generation: { nativeEligible: true }, desktop_printer_generate_and_send: () => unwrapEnvelope(200, JSON.stringify(envelope)) });
      expect(await printLabelResult({ labelDoc: doc, printerConfig: zplPrinter })).toEqual({ outcome: 'uncertain', reason: 'x' });
    }
  });
});

describe('record and print', () => {
  const record = { number: '42', box_number: '1', nomenclature_id: 5 };
  const recorded = (answer: Record<string, unknown>) => {
    const server = backend({ desktop_record_pack: answer });
    const print = vi.fn(async (_options: Record<string, unknown>) => ({ outcome: 'sent' as const }));
    return { server, print, run: (options: unknown) => recordAndPrint(server.call, print, options) };
  };

  it('prints the recorded pack under its duplicate guard with the stored barcode and box', async () => {
    const { run, print } = recorded({ success: true, packId: 1234, boxId: 7, boxNumber: '0007', newBoxCreated: true, barcodeValue: '2000' });
    const result = await run({ record, labelDoc: doc, data: { barcode: 'old', box_number: 'x' }, printerConfig: zplPrinter });
    expect(print).toHaveBeenCalledWith({ labelDoc: doc, data: { barcode: '2000', box_number: '0007' }, printerConfig: zplPrinter, jobIdempotencyKey: 'record-pack:1234' });
    expect(result).toMatchObject({ success: true, packId: 1234, printDispatched: true, printOutcome: 'sent', jobIdempotencyKey: 'record-pack:1234' });
  });

  it('prefers the given key and keeps the label barcode when none was stored', async () => {
    const { run, print } = recorded({ success: true, packId: 1234, boxNumber: '1' });
    await run({ record, labelDoc: doc, data: { barcode: 'keep' }, printerConfig: zplPrinter, jobIdempotencyKey: 'job-9' });
    expect(print.mock.calls[0][0]).toMatchObject({ data: { barcode: 'keep' }, jobIdempotencyKey: 'record-pack:job-9' });
  });

  it('keeps an unconfirmed or failed label with its reason', async () => {
    const server = backend({ desktop_record_pack: { success: true, packId: 5, boxNumber: '1' } });
    for (const outcome of ['uncertain', 'failed'] as const) {
      const result = await recordAndPrint(server.call, async () => ({ outcome, reason: 'connection reset by peer' }), { record, labelDoc: doc, printerConfig: zplPrinter });
      expect(result).toMatchObject({ printDispatched: false, printOutcome: outcome, printError: 'connection reset by peer', jobIdempotencyKey: 'record-pack:5' });
    }
  });

  it('records without printing when there is no printer or the record was not accepted', async () => {
    const noPrinter = recorded({ success: true, packId: 1 });
    expect(await noPrinter.run({ record, labelDoc: doc })).toMatchObject({ success: true, printDispatched: false, printOutcome: 'not-sent' });
    const refused = recorded({ success: false });
    expect(await refused.run({ record, labelDoc: doc, printerConfig: zplPrinter })).toMatchObject({ printDispatched: false });
    expect([noPrinter.print, refused.print].every((print) => print.mock.calls.length === 0)).toBe(true);
  });

  it('refuses malformed options before recording', async () => {
    const { run, server } = recorded({ success: true });
    await expect(run([])).rejects.toThrow('record-and-print options must be an object');
    await expect(run({ record: 'x' })).rejects.toThrow('record must be an object');
    expect(server.calls).toHaveLength(0);
  });
});

describe('printer capabilities and warm-up', () => {
  it('classes resolutions and names endpoints', () => {
    expect([203, 249, 250, 449, 450, undefined].map(resolutionClass)).toEqual([203, 203, 300, 300, 600, 203]);
    expect(endpointKey({ connection: 'tcp', ip: '10.0.0.5' })).toBe('tcp:10.0.0.5:9100');
    expect(endpointKey({ connection: 'serial', serialPort: 'com3' })).toBe('serial:COM3:9600');
    expect(endpointKey({ connection: 'windows_driver' })).toBe('spooler:<default>');
  });

  it('reports a detected printer from its status answer', async () => {
    const server = backend({ desktop_printer_query_status: { status: 'reachable', details: ['ok'], supportsBidirectionalStatus: true, responseBytes: 12 } });
    const report = await detectPrinterCapabilities(server.call, { protocol: 'IMAGE', connection: 'tcp', ip: 'H', dpi: 300 }, () => 1000);
    expect(report).toMatchObject({
      detected: true, source: 'probe', confidence: 'high', protocol: 'zpl', recommendedProfileId: 'generic-zpl-safe', dpi: 300,
      status: 'ready', statusDetails: ['ok'], endpointKey: 'tcp:h:9100', expiresAt: 1000 + 900_000,
      evidence: ['transport:tcp', 'configured-protocol:IMAGE', 'status-response-bytes:12'],
    });
  });

  it('carries how the printer answered, so the settings card can tell answers that cannot confirm a label', async () => {
    const server = backend({ desktop_printer_query_status: { status: 'ready', details: [], supportsBidirectionalStatus: true, responseBytes: 1, statusAnswers: 'cannot-prove' } });
    const report = await detectPrinterCapabilities(server.call, { protocol: 'zpl', connection: 'tcp', ip: 'H' }, () => 1);
    expect(report.statusAnswers).toBe('cannot-prove');
    const spooler = backend({ desktop_printer_query_status: { status: 'ready', details: [], supportsBidirectionalStatus: true, responseBytes: 4 } });
    expect((await detectPrinterCapabilities(spooler.call, { protocol: 'zpl', connection: 'windows_driver' }, () => 1)).statusAnswers).toBeNull();
  });

  it('folds a failed query into the report and does not detect "browser"', async () => {
    const server = backend({ desktop_printer_query_status: () => { throw new Error('no route'); } });
    const report = await detectPrinterCapabilities(server.call, { protocol: 'browser', connection: 'windows_driver' }, () => 5);
    expect(report).toMatchObject({ detected: false, confidence: 'none', source: 'unavailable', status: 'error', statusDetails: ['no route'], endpointKey: 'spooler:<default>', evidence: ['transport:windows_driver', 'probe-failed'], expiresAt: 30_005 });
    expect(report).not.toHaveProperty('protocol');
    await expect(detectPrinterCapabilities(server.call, null)).rejects.toThrow('printer config must be an object');
  });

  it('warms up requested active printers one by one and skips the others', async () => {
    const tcp = (ip: string) => ({ active: true, connection: 'tcp', ip, port: 9100 });
    const server = backend({
      desktop_get_printer_config: {
        // Switched off although complete, and active although the connection names no printer.
        packPrinter: { ...tcp('10.0.0.1'), active: false },
        boxPrinter: { active: true, connection: 'windows_driver', driverName: 'Zebra' },
        palletPrinter: tcp('10.0.0.3'),
        spare: tcp('10.0.0.9'),
        half: { active: true, connection: 'tcp', ip: '' },
      },
      desktop_printer_warmup_raw: (config: { ip?: string }) => { if (config.ip === '10.0.0.9') throw new Error('down'); },
    });
    expect(await warmupPrinters(server.call, { printerIds: ['pallet'] })).toEqual({ ok: true, results: { pallet: 'ready' } });
    expect(server.names()).toEqual(['desktop_get_printer_config', 'desktop_printer_warmup_raw']);
    expect((await warmupPrinters(server.call, { printerIds: ['pack', 'spare', 'half', 'missing'] })).results).toEqual({ pack: 'unconfigured', spare: 'unreachable', half: 'unconfigured', missing: 'unconfigured' });
    expect((await warmupPrinters(server.call, {})).results).toEqual({ pack: 'unconfigured', box: 'driver', pallet: 'ready' });
  });

  it('builds the test label from the printer configuration', () => {
    const { labelDoc, data } = testLabel({ name: 'Line 2', protocol: 'tspl', widthMm: 100 });
    expect(labelDoc).toMatchObject({ id: 'webview-test', widthMm: 100, heightMm: 40, canvas: { width: 400, height: 300 } });
    expect((labelDoc.elements as Array<{ text: string }>).map((element) => element.text)).toEqual(['MORVENKAST TEST', 'Line 2', 'Protocol: tspl']);
    expect(data).toEqual({ batch_number: 'TEST' });
  });
});
