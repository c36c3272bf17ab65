// Printing one label on one printer: ask the back end for the road, then hand it the generated
// job, a driver page, a driver bitmap, or a raster stream made in the page. No second road is
// tried after a failure.

import { CommandRefusedError } from '../../bridge/shellTransport';
import { isObject, type JsonObject } from '../../shared/json';
import type { MonoBitmap } from '../raster/monoBitmap';
import {
  callWithPayload,
  type CommandCall,
  DeliveryError,
  deliveryFailureOutcome,
  drawn,
  LabelRefusedError,
  type LabelPrintResult,
  type PrintLog,
  type PrintOutcome,
} from './commandCall';
import { checkPrintOptions, effectivePrinterConfig } from './effectiveConfig';

/** What the print road needs of the bitmap module (loaded only when a bitmap road is taken). */
export interface BitmapModule {
  renderWebviewBitmap(request: unknown, options?: { omitNativeZplBarcodes?: boolean }): Promise<MonoBitmap>;
  collectNativeZplBarcodeCommands(request: unknown): string[] | Promise<string[]>;
  encodePortableRaster(protocol: string, bitmap: MonoBitmap, config: JsonObject, commands?: readonly string[]): Uint8Array | null;
  bytesToBase64(bytes: Uint8Array): string;
}

export interface LabelPrinterDeps {
  call: CommandCall;
  loadBitmapModule: () => Promise<BitmapModule>;
  log: PrintLog;
  now: () => number;
}

/** The label with the station's demonstration line as its last element; as it is without one. */
export function withDemoMark(doc: JsonObject, mark: unknown): JsonObject {
  if (!isObject(mark) || !Array.isArray(doc.elements)) return doc;
  if (doc.elements.some((element) => isObject(element) && element.id === mark.id)) return doc;
  return { ...doc, elements: [...doc.elements, mark] };
}

const RASTER_PROTOCOLS = new Set(['zpl', 'image', 'tspl', 'epl', 'cpcl', 'dpl', 'sbpl']);
const ms = (value: number) => value.toFixed(1);

export function createLabelPrinter({ call, loadBitmapModule, log, now }: LabelPrinterDeps) {
  const deliver = async (command: string, payload: unknown) => {
    try {
      await callWithPayload(call, command, payload);
    } catch (error) {
      // The back end would not make the label into a job: nothing went to the printer.
      if (error instanceof CommandRefusedError && error.labelRefused) throw new LabelRefusedError(error);
      throw new DeliveryError(deliveryFailureOutcome(error), error);
    }
  };

  const bitmapPayload = (bitmap: MonoBitmap, toBase64: (bytes: Uint8Array) => string) => ({
    widthDots: bitmap.widthDots,
    heightDots: bitmap.heightDots,
    dataBase64: toBase64(bitmap.mono),
  });

  async function run(options: unknown): Promise<void> {
    const checked = checkPrintOptions(options);
    // A role switched off is never printed to, whoever asks.
    if (checked.printerConfig?.active === false) {
      throw new Error(`printer ${String(checked.printerConfig.name || checked.printerConfig.id || 'role')} is not set up`);
    }
    const config = effectivePrinterConfig(checked);

    const plan = await callWithPayload(call, 'desktop_printer_plan_backend', { config, doc: checked.labelDoc });
    const backend = isObject(plan) ? plan : {};
    if (backend.ready !== true) {
      const reasons = Array.isArray(backend.reasons) ? backend.reasons.map(String).join(', ') : '';
      throw new Error(`printer backend is not ready: ${reasons}`);
    }
    // While the station runs on its sample data its labels say so on themselves, on whichever
    // road they take: the station gives the line to add to the label.
    const doc = withDemoMark(checked.labelDoc, backend.demoMark);
    const request = { config, doc, data: checked.data };

    if (backend.printTarget === 'page-sheet') {
      const bitmaps = await loadBitmapModule();
      const pageConfig = { ...config, protocol: 'browser', printTarget: 'page-sheet', dpi: backend.rasterDpi };
      const bitmap = await drawn(() => bitmaps.renderWebviewBitmap({ config: pageConfig, doc, data: checked.data }));
      const margins = isObject(config.pageMarginsMm) ? config.pageMarginsMm : { top: 0, right: 0, bottom: 0, left: 0 };
      await deliver('desktop_printer_send_driver_page', {
        config: pageConfig,
        ...bitmapPayload(bitmap, bitmaps.bytesToBase64),
        pageWidthMm: backend.pageWidthMm,
        pageHeightMm: backend.pageHeightMm,
        marginsMm: margins,
        fitMode: backend.fitMode,
        documentName: config.documentName || 'Morvenkast pallet sheet',
      });
      log.log(
        `[WebviewPrint] page-sheet backend=${String(backend.backend)} raster=${String(backend.rasterDpi)}dpi source=${bitmap.widthDots}x${bitmap.heightDots} render=${ms(bitmap.renderMs)}ms`,
      );
      return;
    }

    const generation = await callWithPayload(call, 'desktop_printer_plan_generation', request);
    const generationPlan = isObject(generation) ? generation : {};
    if (generationPlan.nativeEligible === true) {
      await deliver('desktop_printer_generate_and_send', request);
      return;
    }

    const started = now();
    const bitmaps = await loadBitmapModule();
    const protocol = String(config.protocol || generationPlan.effectiveProtocol || '').toLowerCase();
    const nativeCommands = protocol === 'zpl' || protocol === 'image' ? await drawn(() => bitmaps.collectNativeZplBarcodeCommands(request)) : [];
    if (protocol !== 'browser' && !RASTER_PROTOCOLS.has(protocol)) {
      throw new Error(`unsupported raster adapter protocol: ${protocol}`);
    }
    const bitmap = await drawn(() => bitmaps.renderWebviewBitmap(request, { omitNativeZplBarcodes: nativeCommands.length > 0 }));
    if (protocol === 'browser') {
      await deliver('desktop_printer_send_driver_bitmap', { config, ...bitmapPayload(bitmap, bitmaps.bytesToBase64) });
      return;
    }
    // The stream describes the bitmap as drawn, so its size follows the resolution it was drawn at.
    const encodeConfig = bitmap.dpi ? { ...config, dpi: bitmap.dpi } : config;
    const stream = bitmaps.encodePortableRaster(protocol, bitmap, encodeConfig, nativeCommands);
    if (!stream) throw new Error(`unsupported raster adapter protocol: ${protocol}`);
    log.log(
      `[WebviewPrint] fallback protocol=${protocol} render=${ms(bitmap.renderMs)}ms total=${ms(now() - started)}ms bytes=${stream.length} nativeBarcodes=${nativeCommands.length}`,
    );
    await deliver('desktop_printer_send_fallback_raw', { config, dataBase64: bitmaps.bytesToBase64(stream) });
  }

  /** The outcome, with the reason of a label that was not sent; never rejects. */
  async function printLabelResult(options: unknown): Promise<LabelPrintResult> {
    try {
      await run(options);
      return { outcome: 'sent' };
    } catch (error) {
      log.error('[WebviewPrint] print-label failed:', error);
      const reason = error instanceof Error ? error.message : String(error);
      if (error instanceof LabelRefusedError) return { outcome: 'failed', reason, refused: true };
      if (!(error instanceof DeliveryError)) return { outcome: 'failed', reason };
      return { outcome: error.outcome, reason, ...(error.held ? { held: error.held } : {}) };
    }
  }

  /** 'sent' when the back end took the job; never rejects. */
  async function printLabel(options: unknown): Promise<PrintOutcome> {
    return (await printLabelResult(options)).outcome;
  }

  return { printLabel, printLabelResult };
}
