// Record-and-print, printer capability check, test print and warm-up, as the bridge serves them.

import { desktopCommands } from '../bridge/pageShell';
import { detectPrinterCapabilities } from './orchestration/printerCapabilities';
import { TEST_PRINT_FAILED, testLabel, warmupPrinters } from './orchestration/printerWarmup';
import { recordAndPrint } from './orchestration/recordAndPrint';
import { isObject } from '../shared/json';
import { printWebviewLabel, printWebviewLabelOutcome } from './webviewPrintOrchestrator';

const call = (command: string, args: Record<string, unknown>) => desktopCommands().raw(command, args);

export function recordAndPrintWebview(options: unknown) {
  return recordAndPrint(call, printWebviewLabelOutcome, options);
}

export function detectWebviewPrinterCapabilities(config: unknown) {
  return detectPrinterCapabilities(call, config);
}

export async function testWebviewPrinter(config: unknown) {
  const printerConfig = isObject(config) ? config : {};
  const label = testLabel(printerConfig);
  const printed = await printWebviewLabel({ ...label, printerConfig: config });
  return printed ? { success: true } : { success: false, message: TEST_PRINT_FAILED };
}

export function warmupConfiguredWebviewPrinters(options: unknown) {
  return warmupPrinters(call, options);
}
