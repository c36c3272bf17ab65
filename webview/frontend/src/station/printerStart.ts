// The printers' warm-up and the pack printer's status question, as a screen asks them when its
// printer settings load. The page begins them as soon as it has its settings at start: the
// question waits for the printer's answer and listens on a while after it, and asked only once
// the screen could print, it still held the first label pressed at once. The first screen that
// opens under the same settings takes the page's for its own rather than asking again, so the
// printer is asked once; any later screen asks anew.

import { isObject } from '../shared/json';
import { isConfigured } from '../shared/printerRoles';
import type { Invoke, JsonObject } from './stationTypes';

export interface PrinterStart {
  /** The pack printer's warm-up status ('ready', 'unreachable', ...); undefined when unknown. */
  warmed: Promise<string | undefined>;
  /** The pack printer's answer to its status question; undefined when it was not asked. */
  report: Promise<unknown>;
}

const role = (settings: JsonObject, key: string) => (isConfigured(settings[key] as JsonObject | undefined) ? (settings[key] as JsonObject) : null);

/** Whether the settings make a printer active that a screen warms up and asks. */
export function hasActivePrinter(settings: JsonObject): boolean {
  return role(settings, 'packPrinter') !== null || role(settings, 'boxPrinter') !== null;
}

const startKey = (settings: JsonObject) => JSON.stringify([role(settings, 'packPrinter'), role(settings, 'boxPrinter')]);

function begin(invoke: Invoke, settings: JsonObject): PrinterStart {
  const pack = role(settings, 'packPrinter');
  const warmed = invoke('printer:warmup', { printerIds: ['pack', 'box'] }).then((reply) => {
    const status = isObject(reply) && isObject(reply.results) ? reply.results.pack : undefined;
    return typeof status === 'string' ? status : undefined;
  });
  // Asked once the warm-up ended, so a printer that serves one connection at a time is never
  // probed and asked at once; the chip tells what it answered, and the back end learns whether
  // it answers at all, as the native station learns it at start.
  const report = warmed.then(
    (status) => (status === 'ready' && pack ? invoke('detect-printer-capabilities', pack).catch(() => undefined) : undefined),
    () => undefined,
  );
  return { warmed, report };
}

/** Holds the page's own start until a screen takes it; one per page. */
export function printerStarts() {
  let pending: { key: string; start: PrinterStart } | null = null;
  return {
    /** The page begins the warm-up and the question for the settings it started with. */
    beginAtStart(invoke: Invoke, settings: JsonObject): void {
      if (pending || !hasActivePrinter(settings)) return;
      pending = { key: startKey(settings), start: begin(invoke, settings) };
    },
    /** A screen's warm-up and question: the page's when it began them under these settings. */
    take(invoke: Invoke, settings: JsonObject): PrinterStart {
      const found = pending;
      pending = null;
      return found && found.key === startKey(settings) ? found.start : begin(invoke, settings);
    },
  };
}

/** The page's one holder. */
export const pagePrinterStart = printerStarts();
