// The station's printers as a screen sees them: the saved printer settings, the pack and box
// printers they make active, and the pack printer's status. The printers are warmed up whenever
// the settings load or change; the screen's own start-up and event effects call
// `loadPrinterSettings` and `follow` at their place, so the order of calls stays the screen's.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { DesktopBridge } from '../bridge/bridge';
import { isObject } from '../shared/json';
import { isConfigured } from '../shared/printerRoles';
import { pagePrinterStart } from './printerStart';
import type { Invoke, JsonObject } from './stationTypes';

export type PrinterStatus =
  | 'unknown'
  | 'ready'
  | 'driver'
  | 'unreachable'
  | 'unconfigured'
  | 'unknown-state'
  | 'paused'
  | 'paper-out'
  | 'head-open'
  | 'ribbon-out'
  | 'paper-jam'
  | 'printer-error'
  | 'buffer-full'
  | 'error';

/**
 * The chip of each hold the station names (its one table of the printer states that hold a label
 * decides which states those are; the page only gives each its chip).
 */
const HELD_CHIPS: Readonly<Record<string, PrinterStatus>> = {
  paused: 'paused',
  paper_out: 'paper-out',
  head_open: 'head-open',
  ribbon_out: 'ribbon-out',
  paper_jam: 'paper-jam',
  error: 'printer-error',
  buffer_full: 'buffer-full',
};
const HELD_STATUSES: readonly string[] = Object.values(HELD_CHIPS);

/** The chip says the printer is stopped (paused, out of paper or ribbon, open, …): it holds what it is sent. */
export function isStoppedStatus(status: PrinterStatus): boolean {
  return HELD_STATUSES.includes(status);
}

/** The chip of a printer that holds a label: it shows the same stop the label's text names. */
export function heldChip(held: string): PrinterStatus {
  return HELD_CHIPS[held] ?? 'paused';
}

/**
 * The pack printer's chip after its warm-up and its status query: a printer is ready only when it
 * answered that it is; one that never answered a status query is of unknown state, however well
 * it takes connections.
 */
export function chipStatus(warmup: string, report: unknown): PrinterStatus {
  if (warmup !== 'ready') return warmup as PrinterStatus;
  if (!isObject(report)) return 'unreachable';
  if (report.supportsBidirectionalStatus !== true) return report.status === 'error' ? 'unreachable' : 'unknown-state';
  if (report.status === 'ready' || report.status === 'printing') return 'ready';
  return typeof report.held === 'string' && report.held in HELD_CHIPS ? HELD_CHIPS[report.held] : 'error';
}

export function usePrinterState(invoke: Invoke) {
  const [printerStatus, setShownStatus] = useState<PrinterStatus>('unknown');
  // Whether the pack printer answered its last status query: only then is a printer that took a
  // label known to be ready.
  const answered = useRef(false);
  // Each state told by a label's answer or an event: a status question asked before it answers
  // what the printer was then, and must not undo a stop the label has shown since.
  const told = useRef(0);
  const setPrinterStatus = useCallback((status: PrinterStatus) => {
    told.current += 1;
    setShownStatus(status === 'ready' && !answered.current ? 'unknown-state' : status);
  }, []);
  const [printerSettings, setPrinterSettings] = useState<JsonObject | null>(null);
  // A printer known to answer its status left the queries behind a label unanswered (told once
  // by the back end): its labels cannot be confirmed until a printer check asks it again.
  const [answersLost, setAnswersLost] = useState(false);
  // The warm-up in flight: a label waits for it, so a printer that serves one connection at a time
  // is never probed by the page and sent the label at once. The status question behind the
  // warm-up is not waited for: the back end's delivery takes the answer of the question in
  // flight for its own, so a printer that never answers holds the first label once, not twice.
  const probe = useRef<Promise<void> | null>(null);
  const probed = useCallback(() => probe.current ?? Promise.resolve(), []);
  // One question at a time: a load lying beside a stopped printer asks on every stable reading.
  const asking = useRef(false);
  const askAgain = useRef(false);
  // Status events are matched against the settings as they are when the event arrives.
  const settingsRef = useRef<JsonObject | null>(null);
  settingsRef.current = printerSettings;

  // A role that is not active is never printed to: the screens see no printer for it.
  const packPrinter = isConfigured(printerSettings?.packPrinter as JsonObject | undefined) ? (printerSettings!.packPrinter as JsonObject) : null;
  const boxPrinter = isConfigured(printerSettings?.boxPrinter as JsonObject | undefined) ? (printerSettings!.boxPrinter as JsonObject) : null;
  const autoPrintOnStable = printerSettings?.autoPrintOnStable !== false;

  // Settings read again as they were keep the screen's object: the printers are warmed up and
  // asked when the settings change, not whenever they are read.
  const loadPrinterSettings = useCallback(
    (): Promise<void> =>
      invoke('get-printer-config')
        .then((settings) => {
          if (isObject(settings)) setPrinterSettings((current) => (current && JSON.stringify(current) === JSON.stringify(settings) ? current : settings));
        })
        .catch((error) => console.error('[station] get-printer-config failed:', error)),
    [invoke],
  );

  /**
   * The chip is the printer's state as it last answered: asked again when the operator acts beside
   * a printer the chip shows stopped, so one freed since is shown ready, and one still stopped
   * keeps its load from printing by itself.
   */
  const askPrinter = useCallback(async () => {
    // A question asked while one is on its way is asked once that one ended: the answer on its
    // way may be older than what the operator just did.
    if (asking.current) {
      askAgain.current = true;
      return;
    }
    const pack = settingsRef.current?.packPrinter;
    if (!isConfigured(pack as JsonObject | undefined)) return;
    asking.current = true;
    const toldBefore = told.current;
    try {
      const report = await invoke('detect-printer-capabilities', pack).catch(() => undefined);
      answered.current = isObject(report) && report.supportsBidirectionalStatus === true;
      if (told.current === toldBefore) setShownStatus(chipStatus('ready', report));
      // Told something newer meanwhile: asked again, so the chip ends on the printer's own word.
      else askAgain.current = true;
    } finally {
      asking.current = false;
    }
    if (askAgain.current) {
      askAgain.current = false;
      await askPrinter();
    }
  }, [invoke]);

  /** Follows saved settings and the pack printer's status; returns the functions that stop following. */
  const follow = useCallback(
    (bridge: DesktopBridge): Array<() => void> => [
      bridge.on('printer-config-updated', (payload) => isObject(payload) && setPrinterSettings(payload)),
      bridge.on('printer-status-update', (payload) => {
        const pack = settingsRef.current?.packPrinter;
        if (!isObject(payload) || !isObject(pack) || payload.id !== pack.id) return;
        // A printer that took the label and holds it is stopped, not out of reach: the event
        // may come after the label's own answer, which showed the stop, and must not undo it.
        if (payload.status === 'error' && typeof payload.held === 'string') setPrinterStatus(heldChip(payload.held));
        else if (payload.status === 'error') {
          // A label that did not go: a printer that took it and reset, or a system queue that
          // held it, still answers; the chip ends on what the printer says when asked now.
          setPrinterStatus('unreachable');
          void askPrinter();
        } else if (payload.status === 'connected') setPrinterStatus('ready');
      }),
      bridge.on('printer-status-answers-lost', () => setAnswersLost(true)),
    ],
    [askPrinter, setPrinterStatus],
  );

  // Printer status follows the printer settings.
  useEffect(() => {
    if (!printerSettings) return;
    if (!packPrinter && !boxPrinter) {
      setPrinterStatus('unconfigured');
      return;
    }
    // What the first label needs is made ready while the screen shows its first reading: the
    // page's label drawing (ready already when the page began it at start) and the printer's
    // warm-up and question (the page's own when it began them at start under these settings).
    void invoke('print:prepare').catch((error) => console.error('[station] label drawing could not be prepared:', error));
    const { warmed: warming, report } = pagePrinterStart.take(invoke, printerSettings);
    // A check that ends without the printer's word leaves its state unknown, not still asked.
    const unanswered = () => setShownStatus((current) => (current === 'unknown' ? 'unknown-state' : current));
    warming
      .then(async (status) => {
        if (status === undefined) return unanswered();
        const answer = await report;
        answered.current = isObject(answer) && answer.supportsBidirectionalStatus === true;
        setShownStatus(chipStatus(status, answer));
      })
      .catch((error) => {
        console.error('[station] printer warm-up failed:', error);
        unanswered();
      });
    const warmed: Promise<void> = warming.then(
      () => undefined,
      () => undefined,
    );
    probe.current = warmed;
    void warmed.finally(() => {
      if (probe.current === warmed) probe.current = null;
    });
    // The warm-up follows the loaded settings object, not the derived roles.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [invoke, printerSettings]);

  return { printerStatus, setPrinterStatus, askPrinter, printerSettings, packPrinter, boxPrinter, autoPrintOnStable, loadPrinterSettings, follow, probed, answersLost, setAnswersLost };
}
