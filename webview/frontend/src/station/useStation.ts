// The state every station screen shares: scale, printers, containers, numbering, the selected
// product with its labels and counters, batch and marking date, the alert and the toast. Events
// are followed while the screen exists; readings only count while its tab is shown.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { untypedInvoke } from '../bridge/bridge';
import { desktopBridge } from '../bridge/pageShell';
import { useTexts } from '../i18n/useTexts';
import { useOperatorSession } from '../operator/session';
import { parseStationNumber } from '../app/stationState';
import { loadProductLabels, mergeCounters } from './productLabels';
import { today } from './markingDates';
import { isObject } from '../shared/json';
import { isConfigured } from '../shared/printerRoles';
import { useToast } from '../shared/useToast';
import { RecordKeys } from './recordKeys';
import { type ScaleOptions, useScale } from './useScale';
import {
  type Counters,
  type Invoke,
  type JsonObject,
  type LastLabel,
  NO_LABELS,
  type NumberingConfig,
  type ProductLabels,
  type StationProduct,
  type StationSnapshot,
  ZERO_COUNTERS,
} from './stationTypes';

export type PrinterStatus = 'unknown' | 'ready' | 'driver' | 'unreachable' | 'unconfigured';
/** What became of the last pack label: null while none was printed or its print still runs. */
export type LabelOutcome = 'sent' | 'failed' | 'uncertain' | null;
export type { ScaleLoss } from './useScale';

export interface StationOptions extends ScaleOptions {
  tab: 'weighing' | 'fixedWeight' | 'printJob';
  activePage: string;
  /** Channel of the product list with its local-storage key, or none (the screen picks). */
  products: { channel: string; storageKey: string } | null;
}

export const TOAST_MS = 1_800;
export const READY_AFTER_MS = 1_500;

export const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));

function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A page without storage only forgets the last product.
  }
}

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

  const [labelOutcome, setLabelOutcome] = useState<LabelOutcome>(null);
  const [printerStatus, setPrinterStatus] = useState<PrinterStatus>('unknown');
  const [printerSettings, setPrinterSettings] = useState<JsonObject | null>(null);
  const [containers, setContainers] = useState<Array<{ id: unknown; weight?: unknown }>>([]);
  const [numbering, setNumbering] = useState<NumberingConfig>({});
  const [stationNumber, setStationNumber] = useState<number | null>(null);
  const [products, setProducts] = useState<StationProduct[]>([]);
  const [product, setProductState] = useState<StationProduct | null>(null);
  const [labels, setLabels] = useState<ProductLabels>(NO_LABELS);
  const [counters, setCounters] = useState<Counters>(ZERO_COUNTERS);
  const [batch, setBatch] = useState('');
  const [markingDate, setMarkingDate] = useState<Date>(today);
  const [lastLabel, setLastLabel] = useState<LastLabel | null>(null);
  const [lastPrinted, setLastPrinted] = useState<{ pack: string; time: string } | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [toast, showToast] = useToast<string>(TOAST_MS);
  const [autoPrinted, setAutoPrinted] = useState(false);
  const unloaded = useCallback(() => setAutoPrinted(false), []);
  const scale = useScale(invoke, options, activeRef, unloaded);
  const { weightText, weight, stable, stableCount, scaleStatus, scaleSource, scaleLoss, setScaleLoss } = scale;
  const [ready, setReady] = useState(false);
  const productRef = useRef<StationProduct | null>(null);
  productRef.current = product;
  const [recordKeys] = useState(() => new RecordKeys());
  const settingsRef = useRef<JsonObject | null>(null);
  settingsRef.current = printerSettings;

  // A role that is not active is never printed to: the screens see no printer for it.
  const packPrinter = isConfigured(printerSettings?.packPrinter as JsonObject | undefined) ? (printerSettings!.packPrinter as JsonObject) : null;
  const boxPrinter = isConfigured(printerSettings?.boxPrinter as JsonObject | undefined) ? (printerSettings!.boxPrinter as JsonObject) : null;
  const demo = session.isDemo;
  const autoPrintOnStable = printerSettings?.autoPrintOnStable !== false;

  const fail = useCallback((error: unknown) => setAlert(`${t('ws.errorPrefix')}: ${errorMessage(error)}`), [t]);
  const markPrinted = useCallback((pack: string) => {
    const now = new Date();
    setLastPrinted({ pack, time: `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}` });
  }, []);

  const setProduct = useCallback(
    (next: StationProduct | null) => {
      setProductState(next);
      if (next && options.products) writeStorage(options.products.storageKey, String(next.id));
    },
    [options.products],
  );

  const loadContainers = useCallback(async () => {
    try {
      const list = await invoke('get-containers');
      if (Array.isArray(list)) setContainers(list as Array<{ id: unknown; weight?: unknown }>);
    } catch (error) {
      console.error('[station] get-containers failed:', error);
    }
  }, [invoke]);

  const loadProducts = useCallback(async () => {
    if (!options.products) return;
    try {
      const list = await invoke(options.products.channel, '');
      if (!Array.isArray(list)) return;
      const rows = list as StationProduct[];
      setProducts(rows);
      const current = productRef.current;
      if (current) {
        const fresh = rows.find((row) => row.id === current.id);
        if (fresh && JSON.stringify(fresh) !== JSON.stringify(current)) setProductState(fresh);
      } else {
        const stored = readStorage(options.products.storageKey);
        const chosen = rows.find((row) => String(row.id) === stored) ?? rows[0];
        if (chosen) setProduct(chosen);
      }
    } catch (error) {
      console.error('[station] product list failed:', error);
    }
  }, [invoke, options.products, setProduct]);

  const loadProductData = useCallback(
    async (target: StationProduct | null) => {
      if (!target) {
        setLabels(NO_LABELS);
        return;
      }
      const [answer, nextLabels] = await Promise.all([
        invoke('get-latest-counters', target.id).catch((error) => {
          console.error('[station] get-latest-counters failed:', error);
          return null;
        }),
        loadProductLabels(invoke, target),
      ]);
      if (productRef.current?.id !== target.id) return;
      setCounters((current) => mergeCounters(current, answer));
      setLabels(nextLabels);
    },
    [invoke],
  );

  // Start-up: station number, the ready delay, lists, settings and the scale status.
  useEffect(() => {
    const timer = setTimeout(() => setReady(true), READY_AFTER_MS);
    invoke('get-station-info')
      .then((info) => {
        if (isObject(info) && info.station_number !== undefined && info.station_number !== null) setStationNumber(parseStationNumber(info.station_number));
      })
      .catch((error) => console.error('[station] get-station-info failed:', error));
    void loadContainers();
    invoke('get-numbering-config')
      .then((config) => isObject(config) && setNumbering(config as NumberingConfig))
      .catch((error) => console.error('[station] get-numbering-config failed:', error));
    void loadProducts();
    invoke('get-printer-config')
      .then((settings) => isObject(settings) && setPrinterSettings(settings))
      .catch((error) => console.error('[station] get-printer-config failed:', error));
    scale.queryStatus();
    return () => clearTimeout(timer);
    // The scale's questions only use the stable call and setters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [invoke, loadContainers, loadProducts]);

  // Events.
  const followScale = scale.follow;
  useEffect(() => {
    const bridge = desktopBridge();
    if (!bridge) return;
    const offs = [
      ...followScale(bridge),
      bridge.on('data-updated', () => {
        void loadProducts();
        void loadContainers();
        void loadProductData(productRef.current);
      }),
      bridge.on('printer-config-updated', (payload) => isObject(payload) && setPrinterSettings(payload)),
      bridge.on('printer-status-update', (payload) => {
        const pack = settingsRef.current?.packPrinter;
        if (!isObject(payload) || !isObject(pack) || payload.id !== pack.id) return;
        if (payload.status === 'error') setPrinterStatus('unreachable');
        else if (payload.status === 'connected') setPrinterStatus('ready');
      }),
    ];
    return () => offs.forEach((off) => off());
  }, [followScale, loadContainers, loadProductData, loadProducts]);

  // Printer status follows the printer settings.
  useEffect(() => {
    if (!printerSettings) return;
    if (!packPrinter && !boxPrinter) {
      setPrinterStatus('unconfigured');
      return;
    }
    invoke('printer:warmup', { printerIds: ['pack', 'box'] })
      .then((reply) => {
        const status = isObject(reply) && isObject(reply.results) ? reply.results.pack : undefined;
        if (typeof status === 'string') setPrinterStatus(status as PrinterStatus);
      })
      .catch((error) => console.error('[station] printer warm-up failed:', error));
    // The warm-up follows the loaded settings object, not the derived roles.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [invoke, printerSettings]);

  // Per-product data.
  useEffect(() => {
    void loadProductData(product);
  }, [loadProductData, product]);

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
        ...overrides,
      };
    },
    [batch, containers, counters, labels, markingDate, numbering, operator, product, stationNumber],
  );

  return useMemo(
    () => ({
      t, invoke, active, operator,
      weightText, weight, stable, stableCount, scaleStatus, scaleSource, scaleLoss, setScaleLoss, demo,
      printerStatus, setPrinterStatus, printerSettings, packPrinter, boxPrinter, autoPrintOnStable,
      labelOutcome, setLabelOutcome,
      containers, numbering, stationNumber,
      products, product, setProduct, setProductState, labels, setLabels, counters, setCounters, loadProductData,
      batch, setBatch, markingDate, setMarkingDate,
      lastLabel, setLastLabel, lastPrinted, markPrinted,
      alert, setAlert, fail, toast, showToast,
      autoPrinted, setAutoPrinted, ready, snapshot, loadContainers, recordKeys,
    }),
    [t, invoke, active, operator, weightText, weight, stable, stableCount, scaleStatus, scaleSource, scaleLoss, setScaleLoss, demo, labelOutcome, printerStatus, printerSettings, packPrinter, boxPrinter, autoPrintOnStable, containers, numbering, stationNumber, products, product, setProduct, labels, counters, loadProductData, batch, markingDate, lastLabel, lastPrinted, markPrinted, alert, fail, toast, showToast, autoPrinted, ready, snapshot, loadContainers, recordKeys],
  );
}

export type Station = ReturnType<typeof useStation>;
