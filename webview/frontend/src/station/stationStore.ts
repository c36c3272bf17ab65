// What a page shows of the station, kept in one place: the counters and open box of each
// product, the newest pack label with the line naming it, the revision of the unlabelled list and
// the product each screen works on. It is fed only by the station's answers and its events
// ("production-changed" after a pack, a box closed or a delete on any page, "station-choice"
// after a product chosen on any page, "printer-durable-job-update" after a label's fate), so
// every screen of every open page shows the same station; no screen keeps a tally of its own.
// One store per page (per bridge); screens read it through useStationStore.

import { useSyncExternalStore } from 'react';
import type { DesktopBridge } from '../bridge/bridge';
import { isObject } from '../shared/json';
import { freshCounters } from './productLabels';
import { storedLastLabel } from './storedLabel';
import { type Counters, type Invoke, type LastLabel, ZERO_COUNTERS } from './stationTypes';
import type { LastPrinted } from './usePrintOutcome';

type Id = number | string;

/** A pack label the station says did not print (not one byte of it left the station). */
export interface FailedLabel {
  packId: Id;
  packNumber: string;
  reason: string;
}

export interface StationView {
  counters: ReadonlyMap<string, Counters>;
  lastLabel: LastLabel | null;
  lastPrinted: LastPrinted | null;
  unlabelledRevision: number;
  /** The product the station holds for each screen ("weighing", "fixed_weight"); absent: not read yet. */
  choices: ReadonlyMap<string, Id | null>;
  /** The newest pack label the station says did not print, told to every page. */
  failedLabel: FailedLabel | null;
}

const key = (productId: unknown) => String(productId ?? '');

export class StationStore {
  private view: StationView = { counters: new Map(), lastLabel: null, lastPrinted: null, unlabelledRevision: 0, choices: new Map(), failedLabel: null };
  private readonly listeners = new Set<() => void>();
  // The pack of the newest label the station named: a label this page keeps (a box label, or
  // its own pack label with what its print said) stays while the station names the same pack.
  private stationPack: string | null | undefined = undefined;
  private readonly productsShown = new Set<string>();
  private readonly asked = new Map<string, number>();
  // The packs whose labels this page printed: it tells their fate itself, with what its print said.
  private readonly own = new Set<string>();

  constructor(private readonly invoke: Invoke) {}

  readonly subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly get = () => this.view;

  private set(next: Partial<StationView>) {
    this.view = { ...this.view, ...next };
    this.listeners.forEach((listener) => listener());
  }

  countersOf(productId: unknown): Counters {
    return this.view.counters.get(key(productId)) ?? ZERO_COUNTERS;
  }

  /** Reads the station's counters of `productId`; an answer older than a later question is dropped. */
  async readCounters(productId: unknown): Promise<Counters> {
    const id = key(productId);
    if (id === '') return ZERO_COUNTERS;
    this.productsShown.add(id);
    const question = (this.asked.get(id) ?? 0) + 1;
    this.asked.set(id, question);
    try {
      const answer = await this.invoke('get-latest-counters', productId);
      if (this.asked.get(id) === question && isObject(answer)) {
        const counters = new Map(this.view.counters);
        counters.set(id, freshCounters(answer));
        this.set({ counters });
      }
    } catch (error) {
      console.error('[station] get-latest-counters failed:', error);
    }
    return this.countersOf(productId);
  }

  /** Reads the station's newest pack label, which Повтор repeats, and the line naming it. */
  async readLastLabel(): Promise<void> {
    let answer: unknown;
    try {
      answer = await this.invoke('get-last-pack-label');
    } catch (error) {
      console.error('[station] get-last-pack-label failed:', error);
      return;
    }
    const stored = storedLastLabel(answer);
    const pack = stored ? String(stored.label.packId) : null;
    const failed = stored && isObject(answer) && answer.failed === true ? { packId: stored.label.packId!, packNumber: String(stored.printed.pack), reason: typeof answer.error === 'string' ? answer.error : '' } : null;
    const failedLabel = failed && (this.view.failedLabel?.packId !== failed.packId || this.view.failedLabel.reason !== failed.reason) ? failed : failed ? this.view.failedLabel : null;
    if (pack === this.stationPack) {
      if (failedLabel !== this.view.failedLabel) this.set({ failedLabel });
      return;
    }
    this.stationPack = pack;
    this.set({ lastLabel: stored?.label ?? null, lastPrinted: stored?.printed ?? null, failedLabel });
  }

  /** What this page learnt of its own label (its print's outcome, a box label it printed). */
  setLastLabel(label: LastLabel | null | ((current: LastLabel | null) => LastLabel | null)) {
    const next = typeof label === 'function' ? label(this.view.lastLabel) : label;
    if (next?.kind !== 'box' && next?.packId !== undefined) {
      this.stationPack = String(next.packId);
      this.own.add(String(next.packId));
    }
    this.set({ lastLabel: next });
  }

  /** Whether this page printed the label of `packId` (and so tells its fate itself). */
  printedHere(packId: Id): boolean {
    return this.own.has(String(packId));
  }

  markPrinted(printed: LastPrinted) {
    this.set({ lastPrinted: printed });
  }

  unlabelledChanged = () => this.set({ unlabelledRevision: this.view.unlabelledRevision + 1 });

  choose(screen: string, product: Id | null) {
    const choices = new Map(this.view.choices);
    choices.set(screen, product);
    this.set({ choices });
  }

  /** Everything the station keeps that a page may have missed: read again, for every product shown. */
  refresh() {
    for (const id of this.productsShown) void this.readCounters(id);
    void this.readLastLabel();
    this.unlabelledChanged();
  }

  follow(bridge: DesktopBridge): Array<() => void> {
    return [
      bridge.on('production-changed', () => this.refresh()),
      bridge.on('station-choice', (payload) => {
        if (!isObject(payload) || typeof payload.screen !== 'string') return;
        const product = payload.product;
        this.choose(payload.screen, typeof product === 'number' || typeof product === 'string' ? product : null);
      }),
      bridge.on('printer-durable-job-update', () => {
        void this.readLastLabel();
        this.unlabelledChanged();
      }),
    ];
  }
}

const stores = new WeakMap<object, StationStore>();

/** The page's one store, following the station's events from its first use. */
export function stationStoreOf(bridge: DesktopBridge | null, invoke: Invoke): StationStore {
  const owner: object = bridge ?? invoke;
  let store = stores.get(owner);
  if (!store) {
    store = new StationStore(invoke);
    stores.set(owner, store);
    if (bridge) store.follow(bridge);
    void store.readLastLabel();
  }
  return store;
}

export function useStationView(store: StationStore): StationView {
  return useSyncExternalStore(store.subscribe, store.get);
}
