// One working page: the station records, prints and closes boxes for one page at a time, the
// newest that opened or reloaded, or the one whose operator took the work over; every other page
// watches. The page names itself with an id kept in its session storage, so a reload is the same
// page; a copy of the tab (which copies that storage while the first tab still lives) takes an id
// of its own.
//
// The page claims the work once its event stream is open; the station then tells every page of
// each change ("work-page-changed" {page, turn, run}) and answers a claim with {working, turn,
// run}. A turn grows with every change, so whichever of an event and an answer comes last, the
// later turn wins; a station started again (another run) counts its turns afresh.

import type { ShellTransport } from './shellTransport';

export const WORK_EVENT = 'work-page-changed';
export const TAKE_WORK_COMMAND = 'desktop_take_work';

export type WorkState = 'unknown' | 'working' | 'elsewhere';

export interface WorkView {
  state: WorkState;
  /** A call of this page was refused because another page works the station. */
  refused: boolean;
}

export interface WorkPage {
  readonly pageId: string;
  view(): WorkView;
  /** Follows the view; answers the function that stops following. */
  subscribe(listener: () => void): () => void;
  /** Opens the event stream and claims the work, once per page load. */
  start(): void;
  /** The operator takes the work over. */
  takeOver(): Promise<void>;
  /** The station refused a call of this page: another page works it. */
  refusedHere(): void;
}

interface SessionStorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

const PAGE_ID_KEY = 'morvenkast.pageId';
const PAGE_LIVE_KEY = 'morvenkast.pageLive';

function randomId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The id of this visit of the page: every load, a reload too, has its own. */
export function newVisitId(): string {
  return randomId();
}

/**
 * This page's id. The mark that a live page holds it is cleared as the page goes (a reload, a
 * close): one that finds the mark set is a copy of a live tab and takes a new id.
 */
export interface PageEvents {
  addEventListener(name: 'pagehide' | 'pageshow', handler: () => void): void;
}

export function pageIdentity(storage: SessionStorageLike | null, target: PageEvents | null): string {
  if (!storage) return randomId();
  let id: string | null = null;
  try {
    id = storage.getItem(PAGE_ID_KEY);
    if (!id || !/^[0-9a-f]{32}$/.test(id) || storage.getItem(PAGE_LIVE_KEY) === id) {
      id = randomId();
      storage.setItem(PAGE_ID_KEY, id);
    }
    storage.setItem(PAGE_LIVE_KEY, id);
  } catch {
    return id ?? randomId();
  }
  const pageId = id;
  target?.addEventListener('pagehide', () => {
    try {
      storage.removeItem(PAGE_LIVE_KEY);
    } catch {
      // nothing to clear
    }
  });
  target?.addEventListener('pageshow', () => {
    try {
      storage.setItem(PAGE_LIVE_KEY, pageId);
    } catch {
      // nothing to mark
    }
  });
  return pageId;
}

interface Turn {
  turn: number;
  run: string;
}

function turnOf(value: unknown): Turn | null {
  const { turn, run } = (value ?? {}) as { turn?: unknown; run?: unknown };
  return typeof turn === 'number' && Number.isFinite(turn) && typeof run === 'string' ? { turn, run } : null;
}

export function createWorkPage(pageId: string, transport: () => ShellTransport, log: Pick<Console, 'error'> = console): WorkPage {
  let view: WorkView = { state: 'unknown', refused: false };
  let last: Turn | null = null;
  let started = false;
  const listeners = new Set<() => void>();

  const set = (next: WorkView) => {
    if (next.state === view.state && next.refused === view.refused) return;
    view = next;
    listeners.forEach((listener) => listener());
  };
  // What the station said at `at`; an older word than one already heard is let go.
  const heard = (at: Turn | null, working: boolean) => {
    if (at === null || (last !== null && at.run === last.run && at.turn < last.turn)) return;
    last = at;
    set({ state: working ? 'working' : 'elsewhere', refused: working ? false : view.refused });
  };
  const claim = async () => {
    const answer = await transport().call(TAKE_WORK_COMMAND, { payload: { page: pageId } });
    heard(turnOf(answer), (answer as { working?: unknown } | null)?.working === true);
  };

  return {
    pageId,
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start() {
      if (started) return;
      started = true;
      transport()
        .listen(WORK_EVENT, (payload) => heard(turnOf(payload), (payload as { page?: unknown } | null)?.page === pageId))
        .then(claim)
        .catch((error) => log.error('[station] the work of the station could not be claimed:', error));
    },
    takeOver: () => claim(),
    refusedHere() {
      set({ state: 'elsewhere', refused: true });
    },
  };
}
