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
import { OwnPrints } from './ownPrints';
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
  /** Changes each time the list of owed labels is to be read again. */
  unlabelledRevision: number;
  /** Changes each time the last of this page's own prints ended. */
  printsEnded: number;
  /** The product the station holds for each screen ("weighing", "fixed_weight"); absent: not read yet. */
  choices: ReadonlyMap<string, Id | null>;
  /** The batch the station holds for each screen; absent: not read yet. */
  batches: ReadonlyMap<string, string>;
  /** The newest pack label the station says did not print, told to every page. */
  failedLabel: FailedLabel | null;
}

const key = (productId: unknown) => String(productId ?? '');

export class StationStore {
  private view: StationView = { counters: new Map(), lastLabel: null, lastPrinted: null, unlabelledRevision: 0, printsEnded: 0, choices: new Map(), batches: new Map(), failedLabel: null };
  private readonly listeners = new Set<() => void>();
  // The pack of the newest label the station named: a label this page keeps (a box label, or
  // its own pack label with what its print said) stays while the station names the same pack.
  private stationPack: string | null | undefined = undefined;
  // The labels this page learnt itself, and the reads of the station's newest label, counted: a
  // read answered after a later one, or after the page learnt a label of its own, is older than
  // what the page shows (the station's events ask for reads around the page's own record, and on
  // a busy station their answers come after the page's own outcome).
  private labelsLearnt = 0;
  private labelReads = 0;
  // The pack of the label the "last printed" line names, when it names a pack's.
  private printedPack: string | null = null;
  // Each product read so far, by its key, with the id as the station gave it.
  private readonly productsShown = new Map<string, unknown>();
  private readonly asked = new Map<string, number>();
  /** The question whose answer the counters of each product are. */
  private readonly answered = new Map<string, number>();
  // The packs whose labels this page printed: it tells their fate itself, with what its print said.
  private readonly own = new Set<string>();
  /** The owed labels this page prints itself right now: the list's own printing leaves them be. */
  readonly ownPrints = new OwnPrints(() => this.ownPrintsEnded());
  // The owed list is to be read once this page's own prints have ended: what they leave owed is
  // known only then, and a read meanwhile would list as owed a label whose print is on its way.
  private owedReadWaiting = false;
  // The label jobs the owed list shows now: a job of them accepted takes its label off the list.
  private listedJobs = new Set<string>();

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

  /**
   * Reads the station's counters of `productId`, and answers counters no older than its own
   * answer: a record's caller numbers its next pack by them. An answer stands unless the answer
   * to a later question stands already; a later question still on its way takes nothing from it.
   */
  async readCounters(productId: unknown): Promise<Counters> {
    const id = key(productId);
    if (id === '') return ZERO_COUNTERS;
    this.productsShown.set(id, productId);
    const question = (this.asked.get(id) ?? 0) + 1;
    this.asked.set(id, question);
    try {
      const answer = await this.invoke('get-latest-counters', productId);
      if (question > (this.answered.get(id) ?? 0) && isObject(answer)) {
        this.answered.set(id, question);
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
    const read = ++this.labelReads;
    const learnt = this.labelsLearnt;
    let answer: unknown;
    try {
      answer = await this.invoke('get-last-pack-label');
    } catch (error) {
      console.error('[station] get-last-pack-label failed:', error);
      return;
    }
    // A later read is on its way: its answer tells the station of a later moment than this one.
    if (read !== this.labelReads) return;
    const ownIsNewer = learnt !== this.labelsLearnt;
    const stored = storedLastLabel(answer);
    const pack = stored ? String(stored.label.packId) : null;
    const failed = stored && isObject(answer) && answer.failed === true;
    // The operator declined it in words: not printed, and told unprinted no more.
    const declined = stored && isObject(answer) && answer.declined === true;
    const next: Partial<StationView> = {};
    if (failed) {
      // Told once per pack: a second attempt's own failure is the same label not printed.
      const told = this.view.failedLabel;
      const reason = isObject(answer) && typeof answer.error === 'string' ? answer.error : '';
      if (!told || String(told.packId) !== String(stored.label.packId)) next.failedLabel = { packId: stored.label.packId!, packNumber: String(stored.printed.pack), reason };
    } else if (this.view.failedLabel) next.failedLabel = null;
    const shown = this.view.lastLabel;
    // The page's own label stands against a read older than it: the reads after it name the
    // station's label from then on.
    if (!ownIsNewer && pack !== this.stationPack) {
      this.stationPack = pack;
      next.lastLabel = stored?.label ?? null;
    } else if (!ownIsNewer && stored && shown?.storedJobId !== undefined && String(shown.packId) === pack && (shown.unconfirmed !== stored.label.unconfirmed || shown.held !== stored.label.held || shown.printedLater !== stored.label.printedLater)) {
      // The station's label was on its way when it was read: what Повтор asks follows its fate.
      next.lastLabel = stored.label;
    }
    // The line names a label the printer took; one that may be on paper, or did not print, is
    // not named printed, and a deleted pack's label is named no more.
    if (!stored) {
      this.printedPack = null;
      next.lastPrinted = null;
    } else if (!failed && !declined && stored.label.unconfirmed !== true && this.printedPack !== pack) {
      this.printedPack = pack;
      next.lastPrinted = stored.printed;
    }
    if (Object.keys(next).length > 0) this.set(next);
  }

  /** What this page learnt of its own label (its print's outcome, a box label it printed). */
  setLastLabel(label: LastLabel | null | ((current: LastLabel | null) => LastLabel | null)) {
    const next = typeof label === 'function' ? label(this.view.lastLabel) : label;
    this.labelsLearnt += 1;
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
    if (printed.kind === 'pack' && printed.packId !== undefined) this.printedPack = String(printed.packId);
    this.set({ lastPrinted: printed });
  }

  /** The owed list is read again now. */
  unlabelledChanged = () => this.set({ unlabelledRevision: this.view.unlabelledRevision + 1 });

  /**
   * What the station owes may have changed: the list is read again, at once, or once this page's
   * own prints have ended. The list is read when it may have changed, never at every pack: a
   * label printed on this page's own road was owed only while its print was on its way.
   */
  owedMayHaveChanged = () => {
    if (this.ownPrints.pending()) this.owedReadWaiting = true;
    else this.unlabelledChanged();
  };

  private ownPrintsEnded() {
    const next: Partial<StationView> = { printsEnded: this.view.printsEnded + 1 };
    if (this.owedReadWaiting) {
      this.owedReadWaiting = false;
      next.unlabelledRevision = this.view.unlabelledRevision + 1;
    }
    this.set(next);
  }

  /** The label jobs the owed list shows, as it was read last. */
  listed(jobs: Iterable<string>) {
    this.listedJobs = new Set(jobs);
  }

  /**
   * Whether a label job's new state may change the owed list: one that ended without a label
   * (failed, may be on paper, cancelled) puts its label on it; one the list shows, accepted,
   * takes its label off. Every other step of a job (queued, sending, accepted on this page's
   * own road) leaves the list as it is.
   */
  private changesOwed(update: unknown): boolean {
    if (!isObject(update) || typeof update.state !== 'string') return true;
    if (update.state === 'failed' || update.state === 'uncertain' || update.state === 'cancelled') return true;
    return update.state === 'accepted' && typeof update.jobId === 'string' && this.listedJobs.has(update.jobId);
  }

  choose(screen: string, product: Id | null) {
    const choices = new Map(this.view.choices);
    choices.set(screen, product);
    this.set({ choices });
  }

  batchOf(screen: string, batch: string) {
    if (this.view.batches.get(screen) === batch) return;
    const batches = new Map(this.view.batches);
    batches.set(screen, batch);
    this.set({ batches });
  }

  /**
   * Everything the station keeps that a page may have missed: read again, for every product shown;
   * the owed list too unless `owed` is false (a record or a close of this page's own print, which
   * tells what it leaves owed itself once it ended).
   */
  refresh({ owed = true }: { owed?: boolean } = {}) {
    for (const productId of this.productsShown.values()) void this.readCounters(productId);
    void this.readLastLabel();
    if (owed) this.owedMayHaveChanged();
  }

  private following: DesktopBridge | null = null;

  /** Follows the station's events on `bridge`, once for the page: every screen shares them. */
  attach(bridge: DesktopBridge) {
    if (this.following === bridge) return;
    this.following = bridge;
    // A record or a close while this page's own print is on its way is that print's, which reads
    // the owed list itself once it ended if it left anything owed; one from any other caller of
    // the station is read now, and so is a deletion, which may settle an owed label.
    bridge.on('production-changed', (payload) => {
      const change = isObject(payload) ? payload.change : null;
      const record = change === 'pack-recorded' || change === 'box-closed';
      this.refresh({ owed: !(record && this.ownPrints.pending()) });
    });
    bridge.on('station-choice', (payload) => {
      if (!isObject(payload) || typeof payload.screen !== 'string') return;
      const product = payload.product;
      this.choose(payload.screen, typeof product === 'number' || typeof product === 'string' ? product : null);
      if (typeof payload.batch === 'string') this.batchOf(payload.screen, payload.batch);
    });
    bridge.on('printer-durable-job-update', (payload) => {
      void this.readLastLabel();
      if (this.changesOwed(payload)) this.owedMayHaveChanged();
    });
  }
}

const stores = new WeakMap<object, StationStore>();

/** The page's one store; it reads the station's newest label at once. */
export function stationStoreOf(invoke: Invoke, page: object = globalThis): StationStore {
  let store = stores.get(page);
  if (!store) {
    store = new StationStore(invoke);
    stores.set(page, store);
    void store.readLastLabel();
  }
  return store;
}

export function useStationView(store: StationStore): StationView {
  return useSyncExternalStore(store.subscribe, store.get);
}
