// The state every station screen shares: scale, printers, containers, numbering, the selected
// product with its labels and counters, batch and marking date, the alert and the toast. Each
// concern lives in its own hook; this one composes them, and owns the start-up questions and the
// event subscriptions so that their order stays one screen's. Events are followed while the
// screen exists; readings only count while its tab is shown. Whenever the page's event stream
// comes back after it was lost, the screen reads the station afresh (`refreshFromStation`).

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { untypedInvoke } from '../bridge/bridge';
import { desktopBridge } from '../bridge/pageShell';
import { useTexts } from '../i18n/useTexts';
import { useOperatorSession } from '../operator/session';
import { labelReasonKey } from './labelReason';
import { today } from './markingDates';
import { RecordKeys } from './recordKeys';
import type { PanLoad } from './panLoad';
import { stationStoreOf } from './stationStore';
import { type Invoke, type StationSnapshot } from './stationTypes';
import { usePanLoad } from './usePanLoad';
import { usePrinterState } from './usePrinterState';
import { usePrintOutcome } from './usePrintOutcome';
import { type ProductCatalogue, useProductSelection } from './useProductSelection';
import { type ScaleOptions, useScale } from './useScale';
import { useStationNotices } from './useStationNotices';
import { useStationSetup } from './useStationSetup';

export type { PrinterStatus } from './usePrinterState';
export type { LabelOutcome } from './usePrintOutcome';
export type { ScaleLoss } from './useScale';
export { TOAST_MS } from './useStationNotices';
export { errorText as errorMessage } from '../bridge/errorReport';

export interface StationOptions extends ScaleOptions {
  tab: 'weighing' | 'fixedWeight' | 'printJob';
  activePage: string;
  /** Channel of the product list with its local-storage key, or none (the screen picks). */
  products: ProductCatalogue | null;
}

export const READY_AFTER_MS = 1_500;

export function useStation(options: StationOptions) {
  const { t } = useTexts();
  const session = useOperatorSession();
  // Passes every call through unchanged, so it has the bridge's own typed form.
  const invoke = useCallback(((channel: string, payload?: unknown) => {
    const bridge = desktopBridge();
    return bridge ? untypedInvoke(bridge)(channel, payload) : Promise.reject(new Error('desktop bridge is not installed'));
  }) as Invoke, []);
  const active = options.activePage === options.tab;
  const activeRef = useRef(active);
  activeRef.current = active;

  const { alert, setAlert, fail, toast, showToast, boxElsewhere, setBoxElsewhere } = useStationNotices(t);
  const { printerStatus, setPrinterStatus, askPrinter, printerSettings, packPrinter, boxPrinter, autoPrintOnStable, loadPrinterSettings, follow: followPrinters, probed, answersLost, setAnswersLost } = usePrinterState(invoke);
  // What the page shows of the station: one store for every screen, fed by the station.
  const store = useMemo(() => stationStoreOf(invoke), [invoke]);
  const { labelOutcome, setLabelOutcome, lastLabel, setLastLabel, lastPrinted, markPrinted, unlabelledRevision, unlabelledChanged, printsEnded, failedLabel } = usePrintOutcome(store);
  const { weightText, weight, stable, stableCount, weighed, forgetReading, queryReading, readingsLost, scaleStatus, scaleSource, scaleLoss, setScaleLoss, queryStatus: queryScaleStatus, follow: followScale } = useScale(invoke, options, activeRef);
  // Whether a load prints by itself is the station's pan's answer, the same for every page.
  const { pan, panKg, lifted: panLifted, queryPan, streamLost: panStreamLost, follow: followPan } = usePanLoad(invoke);
  // Why the automatic print left the load of this answer of the pan, when the pan itself does not say it.
  const [panNotice, setPanNotice] = useState<{ pan: PanLoad | null; key: string; values?: Record<string, string> } | null>(null);
  const { containers, numbering, stationNumber, loadStationInfo, loadContainers, loadNumbering } = useStationSetup(invoke);
  const { products, product, setProduct, setProductState, labels, setLabels, counters, readCounters, choiceSettled, screenBatch, setScreenBatch, loadProducts, loadProductData, reloadProductData, productDataReady } = useProductSelection(invoke, options.products, store);
  const screen = options.products?.screen;
  // The batch of a screen that keeps its product is the station's (every page shows it); the
  // print-task screen takes its task's batch.
  const [taskBatch, setTaskBatch] = useState('');
  const batch = screenBatch ?? taskBatch;
  const setBatch = useCallback(
    (next: string) => {
      if (!setScreenBatch(next)) setTaskBatch(next);
    },
    [setScreenBatch],
  );
  const [markingDate, setMarkingDate] = useState<Date>(today);
  const [ready, setReady] = useState(false);
  const [recordKeys] = useState(() => new RecordKeys());
  const demo = session.isDemo;

  // Start-up: station number, the ready delay, lists, settings and the scale status.
  useEffect(() => {
    const timer = setTimeout(() => setReady(true), READY_AFTER_MS);
    loadStationInfo();
    void loadContainers();
    loadNumbering();
    void loadProducts();
    loadPrinterSettings();
    queryScaleStatus();
    return () => clearTimeout(timer);
  }, [loadStationInfo, loadContainers, loadNumbering, loadProducts, loadPrinterSettings, queryScaleStatus]);

  // The reading now, then the pan's answer: the pan's answer of a new load is never weighed by
  // the reading of the load before it, and the automatic print acts on the two as on events.
  const readScaleAndPan = useCallback(async () => {
    await queryReading();
    await queryPan();
  }, [queryReading, queryPan]);

  // A screen left forgets its reading; one shown again asks for the reading and the pan of now,
  // and reads again what the station keeps (its product, counters, newest label, unlabelled
  // packs): another page may have worked meanwhile, and no stale number refuses its next record.
  useEffect(() => {
    if (active) {
      void readScaleAndPan();
      store.refresh();
      void loadProducts();
    } else forgetReading();
  }, [active, forgetReading, readScaleAndPan, store, loadProducts]);

  /**
   * The screen reads the station afresh: run every time the page's event stream opens again after
   * it was lost (a lost connection; the stream reconnects by itself a few seconds later), since
   * nothing the station sent meanwhile reached the page and the scale repeats no unchanged
   * reading. A page that takes the work over opens its screens anew, which read all of this as
   * they start. One line per thing the screen shows from the station; whatever else it comes to
   * show from the station is read here too:
   * - the scale's status and the reading now, then the pan's answer (`readScaleAndPan`): a load
   *   put on while the stream was down prints by itself once they are in, as it would have;
   * - the counters and open box of every product shown, the newest label and its line, and the
   *   list of labels the station owes (`store.refresh`, which also tells the list to read again;
   *   the working page then prints by itself what it owes, UnlabelledPacksNotice.tsx);
   * - the product list with the screen's batch, and the chosen product's labels;
   * - the containers, the numbering and the station's number;
   * - the printer settings and the pack printer's state (the settings' warm-up runs again only
   *   when they changed).
   */
  const refreshFromStation = useCallback(() => {
    void readScaleAndPan();
    store.refresh();
    void loadProducts();
    void reloadProductData();
    void loadContainers();
    loadNumbering();
    loadStationInfo();
    void loadPrinterSettings().then(() => askPrinter());
  }, [readScaleAndPan, store, loadProducts, reloadProductData, loadContainers, loadNumbering, loadStationInfo, loadPrinterSettings, askPrinter]);
  const refreshRef = useRef(refreshFromStation);
  refreshRef.current = refreshFromStation;

  // A pack label the station says did not print is told on every page, once; the page that
  // printed it tells it itself, with what its own second try said. The station's word can come
  // while a print of this page is still on its way, before the page knows which pack it is
  // printing: it is told, if still of a pack this page did not print, once that print ended.
  // Told then, it would be told again by the page's own answer once closed, or it would call
  // unprinted a label the second try then printed.
  const toldFailed = useRef<string | null>(null);
  useEffect(() => {
    if (!failedLabel) {
      toldFailed.current = null;
      return;
    }
    if (!active || store.printedHere(failedLabel.packId) || store.ownPrints.pending()) return;
    if (toldFailed.current === String(failedLabel.packId)) return;
    toldFailed.current = String(failedLabel.packId);
    // Told as the page that printed it tells it: the reason in the page's language, the raw
    // cause beneath.
    const text = t('ws.printFailed', { num: failedLabel.packNumber });
    setAlert(failedLabel.reason ? { text, reason: t(labelReasonKey(failedLabel.reason, 'failed')), cause: failedLabel.reason } : { text });
    // printsEnded changes as the last print of this page ends: the label is looked at again.
  }, [failedLabel, active, store, setAlert, t, printsEnded]);

  // Events.
  useEffect(() => {
    const bridge = desktopBridge();
    if (!bridge) return;
    store.attach(bridge);
    const offs = [
      ...followScale(bridge),
      ...followPan(bridge),
      bridge.on('data-updated', () => {
        void loadProducts();
        void loadContainers();
        void reloadProductData();
      }),
      ...followPrinters(bridge),
      // While the stream is lost the reading shown and the pan's answer may be old by any moment:
      // neither is kept, and the station is read afresh once the stream is back, so nothing is
      // recorded on a load seen before (its answer with a later item's reading).
      bridge.stream((open) => {
        if (open) refreshRef.current();
        else {
          readingsLost();
          panStreamLost();
        }
      }),
    ];
    return () => offs.forEach((off) => off());
  }, [followScale, followPan, followPrinters, loadContainers, loadProducts, reloadProductData, readingsLost, panStreamLost, store]);

  const operator = session.operator;
  const snapshot = useCallback(
    (overrides: Partial<StationSnapshot> = {}): StationSnapshot | null => {
      if (!product) return null;
      return {
        product,
        containers,
        numbering,
        stationNumber,
        operator: operator ? { short_code: operator.short_code, full_name: operator.full_name } : null,
        labels,
        counters,
        batch,
        markingDate,
        ...(screen ? { screen } : {}),
        ...overrides,
      };
    },
    [batch, containers, counters, labels, markingDate, numbering, operator, product, stationNumber, screen],
  );

  return useMemo(
    () => ({
      t, invoke, active, operator,
      weightText, weight, stable, stableCount, weighed, scaleStatus, scaleSource, scaleLoss, setScaleLoss, demo,
      printerStatus, setPrinterStatus, askPrinter, printerSettings, packPrinter, boxPrinter, autoPrintOnStable, probed, answersLost, setAnswersLost,
      labelOutcome, setLabelOutcome, unlabelledRevision, unlabelledChanged,
      containers, numbering, stationNumber,
      products, product, setProduct, setProductState, labels, setLabels, counters, readCounters, choiceSettled, loadProductData, store,
      batch, setBatch, markingDate, setMarkingDate,
      lastLabel, setLastLabel, lastPrinted, markPrinted,
      alert, setAlert, fail, toast, showToast, boxElsewhere, setBoxElsewhere,
      pan, panKg, panLifted, queryPan, panNotice, setPanNotice, productDataReady, ready, snapshot, loadContainers, recordKeys,
    }),
    [t, invoke, active, operator, weightText, weight, stable, stableCount, weighed, scaleStatus, scaleSource, scaleLoss, setScaleLoss, demo, labelOutcome, setLabelOutcome, unlabelledRevision, unlabelledChanged, printerStatus, setPrinterStatus, askPrinter, printerSettings, packPrinter, boxPrinter, autoPrintOnStable, probed, answersLost, setAnswersLost, containers, numbering, stationNumber, products, product, setProduct, setProductState, labels, setLabels, counters, readCounters, choiceSettled, loadProductData, store, batch, setBatch, markingDate, lastLabel, setLastLabel, lastPrinted, markPrinted, alert, setAlert, fail, toast, showToast, boxElsewhere, setBoxElsewhere, pan, panKg, panLifted, queryPan, panNotice, productDataReady, ready, snapshot, loadContainers, recordKeys],
  );
}

export type Station = ReturnType<typeof useStation>;
