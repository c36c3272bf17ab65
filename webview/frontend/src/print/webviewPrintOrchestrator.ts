// The label print road as the bridge's "print-label" channel and the screens use it.

import { desktopCommands } from '../bridge/pageShell';
import type { LabelPrintResult } from './orchestration/commandCall';
import { createLabelPrinter } from './orchestration/printLabel';

const printer = createLabelPrinter({
  call: (command, args) => desktopCommands().raw(command, args),
  loadBitmapModule: () => import('./webviewBitmapFallback'),
  log: console,
  now: () => performance.now(),
});

/** True when the back end took the print; false for any failure (written to the console). */
export async function printWebviewLabel(options: unknown): Promise<boolean> {
  return (await printer.printLabel(options)) === 'sent';
}

/** The same print with its outcome (sent, failed or unconfirmed) and the reason kept. */
export function printWebviewLabelOutcome(options: unknown): Promise<LabelPrintResult> {
  return printer.printLabelResult(options);
}

/**
 * Makes ready what the first label of a bitmap road needs (the bitmap module, the rasteriser's
 * worker, the label fonts), so the first press does not wait for it. Never rejects.
 */
export async function prepareWebviewLabelDrawing(): Promise<void> {
  try {
    const bitmaps = await import('./webviewBitmapFallback');
    const millis = await bitmaps.warmRasteriser();
    console.info(`[WebviewPrint] label drawing ready in ${millis.toFixed(0)} ms`);
  } catch (error) {
    console.error('[WebviewPrint] label drawing could not be made ready:', error);
  }
}
