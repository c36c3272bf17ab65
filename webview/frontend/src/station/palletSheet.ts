// Printing the sheet of the open pallet on the pallet printer, then closing the pallet. The
// pallet closes only after its sheet was accepted; a sheet printed for a pallet that then did
// not close is reported as such.

import { isObject } from '../shared/json';
import type { TextFn } from '../i18n/useTexts';
import { isConfigured } from '../shared/printerRoles';
import { parseLabelStructure } from './productLabels';
import type { Invoke, JsonObject, StationProduct } from './stationTypes';

export interface PalletSheetArgs {
  invoke: Invoke;
  printerConfig: JsonObject | null;
  selectedProduct: StationProduct | null;
  t: TextFn;
  setAlert: (message: string) => void;
  operatorName: string;
  busyRef: { current: boolean };
}

export function palletPrinterReady(printer: unknown): printer is JsonObject {
  return isObject(printer) && isConfigured(printer);
}

// A printer that speaks a label language takes the sheet as a label in that language, also
// behind the system spooler; only a page or driver printer there prints it as a page.
const LABEL_LANGUAGES = new Set(['zpl', 'tspl', 'epl', 'cpcl', 'dpl', 'sbpl']);

export function palletPrintConfig(printer: JsonObject, palletNumber: unknown): JsonObject {
  const language = typeof printer.protocol === 'string' && LABEL_LANGUAGES.has(printer.protocol.trim().toLowerCase());
  if (printer.connection !== 'windows_driver' || language) return { ...printer, printTarget: printer.printTarget || 'label-roll' };
  const number = palletNumber === undefined || palletNumber === null ? '' : String(palletNumber);
  return {
    ...printer,
    protocol: 'browser',
    printTarget: 'page-sheet',
    pageFit: printer.pageFit || 'fit-printable',
    pageMarginsMm: isObject(printer.pageMarginsMm) ? printer.pageMarginsMm : { top: 0, right: 0, bottom: 0, left: 0 },
    documentName: `Morvenkast pallet ${number}`.trimEnd(),
  };
}

async function palletTemplate(invoke: Invoke, product: StationProduct | null): Promise<JsonObject | null> {
  const id = product?.templates_pallet_label;
  if (id !== undefined && id !== null && id !== '') {
    const doc = parseLabelStructure(await invoke('get-label', id).catch(() => null));
    if (doc) return doc;
  }
  const all = await invoke('get-all-labels');
  for (const row of Array.isArray(all) ? all : []) {
    const doc = parseLabelStructure(row);
    const canvas = doc && isObject(doc.canvas) ? doc.canvas : null;
    if (canvas && typeof canvas.labelType === 'string' && canvas.labelType.toLowerCase() === 'pallet') return doc;
  }
  return null;
}

export async function printPalletSheet(args: PalletSheetArgs): Promise<void> {
  const { invoke, t, setAlert, busyRef } = args;
  if (busyRef.current) return;
  busyRef.current = true;
  try {
    let settings: unknown = null;
    try {
      settings = await invoke('get-printer-config');
    } catch {
      settings = null;
    }
    const printer = (isObject(settings) ? settings : args.printerConfig ?? {}).palletPrinter;
    if (!palletPrinterReady(printer)) return setAlert(t('pallet.errNoPrinter'));
    const template = await palletTemplate(invoke, args.selectedProduct);
    if (!template) return setAlert(t('pallet.errNoTemplate'));
    const data = await invoke('get-pallet-render-data', { operator_name: args.operatorName });
    if (!isObject(data)) return setAlert(t('pallet.errNoOpenPallet'));
    if (data.hasOpenBox === true) return setAlert(t('pallet.errOpenBox'));
    if (!Array.isArray(data.items) || data.items.length === 0) return setAlert(t('pallet.errEmptyPallet'));
    const printed = await invoke('print-label', { labelDoc: template, data, printerConfig: palletPrintConfig(printer, data.pallet_number) });
    if (printed !== true) return setAlert(t('pallet.errPrintFailed'));
    let closed = false;
    try {
      const reply = await invoke('close-pallet');
      closed = isObject(reply) && reply.success === true;
      if (!closed) console.error('close-pallet did not close a pallet');
    } catch (error) {
      console.error('close-pallet failed after a successful print', error);
    }
    setAlert(t(closed ? 'pallet.printSent' : 'pallet.printedNotClosed'));
  } catch (error) {
    setAlert(`${t('ws.errorPrefix')}: ${error instanceof Error ? error.message : String(error)}`);
  } finally {
    busyRef.current = false;
  }
}
