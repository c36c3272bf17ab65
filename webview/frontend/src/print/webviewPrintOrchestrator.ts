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
