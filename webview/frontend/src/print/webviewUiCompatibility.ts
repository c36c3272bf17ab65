// Record-and-print, printer capability detection, test print and warm-up. They depend on the
// label print road, which is not part of this build yet: each call fails with a clear text.

import { PRINT_ROAD_MISSING } from './webviewPrintOrchestrator';

export async function recordAndPrintWebview(_payload: unknown): Promise<unknown> {
  throw new Error(PRINT_ROAD_MISSING);
}

export async function detectWebviewPrinterCapabilities(_config: unknown): Promise<unknown> {
  throw new Error(PRINT_ROAD_MISSING);
}

export async function testWebviewPrinter(_config: unknown): Promise<unknown> {
  throw new Error(PRINT_ROAD_MISSING);
}

export async function warmupConfiguredWebviewPrinters(_payload: unknown): Promise<unknown> {
  throw new Error(PRINT_ROAD_MISSING);
}
