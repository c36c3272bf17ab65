// The label print road as the bridge's "print-label" channel and the screens use it.

import { desktopCommands } from '../bridge/pageShell';
import type { PrintOutcome } from './orchestration/commandCall';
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

/** The same print with the difference between a refused and an unanswered delivery kept. */
export function printWebviewLabelOutcome(options: unknown): Promise<PrintOutcome> {
  return printer.printLabel(options);
}
