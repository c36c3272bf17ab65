// The printer configuration a label print runs with: the configured printer, or for "browser"
// printers (and none at all) a Windows-driver configuration, with the job's idempotency key.

import { isObject, type JsonObject } from '../../shared/json';

export interface PrintOptions {
  labelDoc: JsonObject;
  data: JsonObject;
  printerConfig?: JsonObject;
  printerName?: string;
  jobIdempotencyKey: string;
}

const text = (value: unknown) => (value === undefined || value === null ? '' : String(value));
const PRINTER_DPIS = [203, 300, 600];

/** The first present of `jobIdempotencyKey`, `printJobId`, `jobId`, as trimmed text. */
export function optionsJobKey(options: JsonObject): string {
  const value = [options.jobIdempotencyKey, options.printJobId, options.jobId].find((candidate) => candidate !== undefined && candidate !== null);
  return text(value).trim();
}

/** Checks the shapes of the print options; throws "<what> must be an object". */
export function checkPrintOptions(options: unknown): PrintOptions {
  if (!isObject(options)) throw new Error('print options must be an object');
  if (!isObject(options.labelDoc)) throw new Error('label document must be an object');
  const data = options.data ?? {};
  if (!isObject(data)) throw new Error('label data must be an object');
  const printerConfig = options.printerConfig;
  if (printerConfig !== undefined && printerConfig !== null && !isBrowserProtocol(printerConfig) && !isObject(printerConfig)) {
    throw new Error('printer config must be an object');
  }
  return {
    labelDoc: options.labelDoc,
    data,
    printerConfig: isObject(printerConfig) ? printerConfig : undefined,
    printerName: typeof options.printerName === 'string' ? options.printerName : undefined,
    jobIdempotencyKey: optionsJobKey(options),
  };
}

function isBrowserProtocol(config: unknown): boolean {
  if (config === undefined || config === null) return true;
  if (!isObject(config)) return false;
  return text(config.protocol || 'browser').toLowerCase() === 'browser';
}

function driverConfig(config: JsonObject, doc: JsonObject, printerName: string | undefined): JsonObject {
  const canvas = isObject(doc.canvas) ? doc.canvas : {};
  const driverName = (printerName || text(config.driverName)).trim();
  const target = text(config.printTarget).toLowerCase();
  const pageSheet = target === 'page-sheet' || (target === '' && text(canvas.labelType).toLowerCase() === 'pallet');
  // The canvas's dpi is the design resolution; it only stands for the printer's when it is one.
  const canvasDpi = PRINTER_DPIS.includes(Number(canvas.dpi)) ? canvas.dpi : undefined;
  return {
    ...config,
    id: config.id || 'browser-driver',
    active: config.active !== false,
    name: config.name || driverName || 'Windows default printer',
    connection: 'windows_driver',
    protocol: 'browser',
    driverName,
    printTarget: pageSheet ? 'page-sheet' : 'label-roll',
    pageFit: config.pageFit || 'fit-printable',
    dpi: config.dpi || (pageSheet ? 300 : doc.dpi || canvasDpi || 203),
  };
}

export function effectivePrinterConfig(options: PrintOptions): JsonObject {
  const given = options.printerConfig;
  const config = isBrowserProtocol(given) ? driverConfig(given ?? {}, options.labelDoc, options.printerName) : { ...given! };
  const key = options.jobIdempotencyKey || text(config.jobIdempotencyKey).trim();
  if (key !== '') config.jobIdempotencyKey = key;
  return config;
}
