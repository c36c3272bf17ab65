// Rules of the print queue monitor: state groups, filters, display forms and card colours.

import type { DurableState } from '../../bridge/desktopCommands';
import { heldInStoredError } from '../../station/labelName';
import { heldByQueue } from '../../station/labelReason';
import { isConfigured, PRINTER_ROLES, type PrinterConfig, type PrinterRole } from '../../shared/printerRoles';
import { CAPABILITY_STATUS_KEYS } from '../settings/printerProfiles';

export interface QueueSummary {
  queued: number;
  rendering: number;
  sending: number;
  accepted: number;
  uncertain: number;
  failed: number;
  cancelled: number;
  total: number;
  startupMarkedUncertain: number;
  maxRecoveryJobs: number;
  maxListJobs: number;
  retentionMs: number;
}

export const EMPTY_SUMMARY: QueueSummary = {
  queued: 0,
  rendering: 0,
  sending: 0,
  accepted: 0,
  uncertain: 0,
  failed: 0,
  cancelled: 0,
  total: 0,
  startupMarkedUncertain: 0,
  maxRecoveryJobs: 0,
  maxListJobs: 200,
  retentionMs: 0,
};

export interface QueueJob {
  jobId: string;
  state: DurableState;
  printerName?: string;
  protocol?: string;
  connection?: string;
  payloadBytes?: number;
  attemptCount?: number;
  updatedAtMs?: number;
  lastError?: string;
  /** The id of the printer settings the job was sent under: "pack", "box", "pallet_default", … */
  printerId?: string;
  /** The pack a pack label's job is for, as the operator knows it. */
  pack?: { number: string; productName: string; netWeightKg: number };
  /** The later job that has since printed this pack's label: this one is done by it. */
  labelledBy?: string;
  /**
   * The job carries an item's own label the station still owes: cancelling it leaves the item
   * without a label, which the operator is asked about first.
   */
  owedLabel?: boolean;
}

/** A pack label that did not print while a later one of its pack did: done, never sent again. */
export function labelledLater(job: QueueJob): boolean {
  return typeof job.labelledBy === 'string' && job.labelledBy !== '' && job.state !== 'accepted';
}

/** Whether the job offers Повторить: one that did not print and whose pack has no label since. */
export function retryable(job: QueueJob): boolean {
  return RETRYABLE_STATES.includes(job.state) && !labelledLater(job);
}

export const ACTIVE_STATES: readonly string[] = ['queued', 'rendering', 'sending'];
export const ATTENTION_STATES: readonly string[] = ['uncertain', 'failed'];
export const RETRYABLE_STATES: readonly string[] = ['failed', 'uncertain'];
export const CANCELLABLE_STATES: readonly string[] = ['queued', 'failed', 'uncertain'];

export type QueueFilter = 'attention' | 'active' | 'accepted' | 'all';

export const FILTERS: ReadonlyArray<{ id: QueueFilter; textKey: string; count: (s: QueueSummary) => number }> = [
  { id: 'attention', textKey: 'queue.filterAttention', count: (s) => s.failed + s.uncertain },
  { id: 'active', textKey: 'queue.filterActive', count: (s) => s.queued + s.rendering + s.sending },
  { id: 'accepted', textKey: 'queue.filterAccepted', count: (s) => s.accepted },
  { id: 'all', textKey: 'queue.filterAll', count: (s) => s.total },
];

/** A filter's count from the summary; the jobs a later label of their pack has done ask for no attention. */
export function filterCount(entry: (typeof FILTERS)[number], summary: QueueSummary, jobs: readonly QueueJob[]): number {
  const count = entry.count(summary);
  if (entry.id !== 'attention') return count;
  return Math.max(0, count - jobs.filter((job) => ATTENTION_STATES.includes(job.state) && labelledLater(job)).length);
}

export function jobsForFilter(jobs: readonly QueueJob[], filter: QueueFilter): QueueJob[] {
  switch (filter) {
    case 'attention':
      return jobs.filter((job) => ATTENTION_STATES.includes(job.state) && !labelledLater(job));
    case 'active':
      return jobs.filter((job) => ACTIVE_STATES.includes(job.state));
    case 'accepted':
      return jobs.filter((job) => job.state === 'accepted');
    default:
      return [...jobs];
  }
}

export function toSummary(value: unknown): QueueSummary {
  const summary = { ...EMPTY_SUMMARY };
  if (value && typeof value === 'object') {
    for (const key of Object.keys(summary) as Array<keyof QueueSummary>) {
      const field = (value as Record<string, unknown>)[key];
      if (typeof field === 'number' && Number.isFinite(field)) summary[key] = field;
    }
  }
  return summary;
}

export function shortJobId(id: string): string {
  return id.length > 18 ? `${id.slice(0, 8)}…${id.slice(-6)}` : id;
}

export function stateBadgeClass(state: string): string {
  switch (state) {
    case 'accepted':
      return 'bg-emerald-100 text-emerald-800 dark:bg-emerald-950 dark:text-emerald-300';
    case 'failed':
      return 'bg-red-100 text-red-800 dark:bg-red-950 dark:text-red-300';
    case 'uncertain':
      return 'bg-amber-100 text-amber-800 dark:bg-amber-950 dark:text-amber-300';
    case 'cancelled':
      return 'bg-neutral-200 text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300';
    default:
      return 'bg-sky-100 text-sky-800 dark:bg-sky-950 dark:text-sky-300';
  }
}

export function formatPayloadBytes(bytes: number | undefined): string {
  return `${(bytes ?? 0).toLocaleString('ru-RU')} B`;
}

const LOCALES: Record<string, string> = { ru: 'ru-RU', uk: 'uk-UA', de: 'de-DE', en: 'en-GB' };

/** Day, month and a 24-hour time in the page's language (not the browser's). */
export function formatUpdatedAt(ms: number | undefined, lang: string): string {
  if (!ms) return '—';
  return new Date(ms).toLocaleString(LOCALES[lang] ?? LOCALES.ru, {
    day: '2-digit',
    month: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  });
}

type Translate = (key: string, values?: Record<string, string | number>) => string;

/** "Упаковка №12 · Филе · 0.750 кг" for a pack label's job; null for any other job. */
export function packCaption(job: QueueJob, t: Translate): string | null {
  const pack = job.pack;
  if (!pack || typeof pack.number !== 'string') return null;
  const weight = typeof pack.netWeightKg === 'number' && Number.isFinite(pack.netWeightKg) ? pack.netWeightKg.toFixed(3) : '—';
  return t('queue.packLabel', { num: pack.number, product: pack.productName || '—', weight });
}

/** Why the printer holds the job's label ('paused', 'paper_out', 'head_open', …), or null. */
export function heldReason(job: Pick<QueueJob, 'state' | 'lastError'>): string | null {
  return job.state === 'uncertain' ? heldInStoredError(job.lastError) : null;
}

/**
 * When each printer last answered that it prints, by printer id: the page's clock when the
 * question was asked, so an answer only counts for labels held before the printer was asked.
 */
export type ReadySince = Readonly<Record<string, number>>;

/**
 * Whether the printer that held the job's label has since answered that it prints: a printer
 * lets out what it held once it is ready, so the label has most likely come out; the station
 * cannot see paper, so the card and its retry say "look at the printer", not "printed".
 */
export function releasedHold(job: Pick<QueueJob, 'state' | 'lastError' | 'printerId' | 'updatedAtMs'>, readySince: ReadySince): boolean {
  if (heldReason(job) === null || !job.printerId) return false;
  const asked = readySince[job.printerId];
  return asked !== undefined && asked > (job.updatedAtMs ?? 0);
}

/** Whether a status report says the printer prints what it is sent (ready, or printing now). */
export function reportPrints(report: PrinterStatusReport | undefined): boolean {
  return report?.reachable !== false && (report?.status === 'ready' || report?.status === 'printing');
}

/** How the print queue names a job's state and reason: its own words for held and released labels. */
export function jobWords(job: QueueJob, readySince: ReadySince): { stateKey: string; reasonKey: string | null; asks: 'held' | 'uncertain' | null } {
  if (labelledLater(job)) return { stateKey: 'queue.state.labelled', reasonKey: null, asks: null };
  if (releasedHold(job, readySince)) return { stateKey: 'queue.state.uncertain', reasonKey: 'queue.reason.released', asks: 'uncertain' };
  if (heldReason(job) !== null) return { stateKey: 'queue.state.held', reasonKey: 'queue.reason.held', asks: 'held' };
  return { stateKey: `queue.state.${job.state}`, reasonKey: reasonKey(job.state, job), asks: job.state === 'uncertain' ? 'uncertain' : null };
}

/** The roles whose printers hold a label the list shows: these are asked at the printer's own pace. */
export function printersToAsk(jobs: readonly QueueJob[], configs: Partial<Record<PrinterRole, PrinterConfig>>, readySince: ReadySince): PrinterRole[] {
  const holding = new Set(jobs.filter((job) => heldReason(job) !== null && !labelledLater(job) && !releasedHold(job, readySince)).map((job) => job.printerId));
  return PRINTER_ROLES.filter((role) => {
    const config = configs[role];
    return isConfigured(config) && typeof config.id === 'string' && holding.has(config.id);
  });
}

/**
 * The words of a role's printer card: its name, its state and a line beneath. A role with no
 * printer set up says so, before and after a check: there is nothing to ask.
 */
export function printerCardWords(
  config: PrinterConfig | undefined,
  report: PrinterStatusReport | undefined,
  error: string | undefined,
  t: (key: string) => string,
): { name: string; badge: string; line: string; raw: string | null } {
  const raw = report?.details?.length ? report.details.join(' · ') : null;
  const named = config?.name;
  if (!isConfigured(config)) return { name: named || '—', badge: t('ws.printerStatus.unconfigured'), line: t('queue.notSetUpHint'), raw: null };
  const words = report ? printerCheckWords(report, t) : null;
  const badge = words?.state ?? (error ? t('queue.unreachable') : t('queue.notChecked'));
  const line = error ?? words?.line ?? raw ?? t('queue.checkOnDemand');
  return { name: config.name || report?.printerName || '—', badge, line, raw: words?.line && raw ? raw : null };
}

/**
 * Whether a cancel leaves the job's label where the station cannot reach it: a TCP printer that
 * may have taken it (or holds it) keeps it, whatever the station's queue says.
 */
export function cancelLeavesLabelInPrinter(job: Pick<QueueJob, 'state' | 'connection'>): boolean {
  return job.state === 'uncertain' && job.connection === 'tcp';
}

/**
 * What the operator reads about a job that did not print, in the page's language. A cancelled
 * job that went to a TCP printer is off the station's queue, but whatever of it reached the
 * printer stays there: its text does not call it simply cancelled.
 */
export function reasonKey(state: string, job?: Pick<QueueJob, 'connection' | 'attemptCount' | 'lastError'>): string | null {
  if (state === 'uncertain') return 'queue.reason.uncertain';
  // A label the system print queue held was cancelled there unstarted: not printed, and not
  // kept back by the station either.
  if (state === 'failed' && heldByQueue(job?.lastError)) return 'queue.reason.queueHeld';
  if (state === 'failed') return 'queue.reason.failed';
  if (state === 'cancelled') return job?.connection === 'tcp' && (job.attemptCount ?? 0) > 0 ? 'queue.reason.cancelledTcp' : 'queue.reason.cancelled';
  return null;
}

export interface PrinterStatusReport {
  printerName?: string;
  reachable?: boolean;
  status?: string;
  details?: string[];
}

/**
 * The printer check's state and line in the page's language: the state's own word, and for a
 * printer that did not answer the question, a sentence that says so. The report's raw details
 * (the status answer in English) stay beneath, for whoever looks into it.
 */
export function printerCheckWords(report: PrinterStatusReport, t: (key: string) => string): { state: string; line: string | null } {
  const status = (report.status ?? '').replaceAll('-', '_');
  const key = status === 'offline' ? 'queue.unreachable' : CAPABILITY_STATUS_KEYS[status];
  return { state: key ? t(key) : (report.status ?? ''), line: status === 'unknown' ? t('queue.statusNoAnswer') : null };
}

export type CardTone = 'neutral' | 'red' | 'amber' | 'green';

const RED_STATUSES = ['offline', 'error', 'paper-out', 'paper-jam', 'head-open'];
const AMBER_STATUSES = ['paused', 'printing', 'reachable'];

export function printerCardTone(report: PrinterStatusReport | undefined): CardTone {
  if (!report) return 'neutral';
  if (report.reachable === false || RED_STATUSES.includes(report.status ?? '')) return 'red';
  if (AMBER_STATUSES.includes(report.status ?? '')) return 'amber';
  return 'green';
}

export const TONE_CLASSES: Record<CardTone, string> = {
  neutral: 'border-neutral-200 dark:border-neutral-800',
  red: 'border-red-400 bg-red-50/60 dark:border-red-800 dark:bg-red-950/40',
  amber: 'border-amber-400 bg-amber-50/60 dark:border-amber-800 dark:bg-amber-950/40',
  green: 'border-emerald-400 bg-emerald-50/60 dark:border-emerald-800 dark:bg-emerald-950/40',
};

// The page's timers, called as plain functions: the browser refuses `setTimeout` called as a
// method of another object ("Illegal invocation").
const pageTimers = {
  setTimeout: (run: () => void, delayMs: number) => setTimeout(run, delayMs),
  clearTimeout: (handle: ReturnType<typeof setTimeout>) => clearTimeout(handle),
};

/** Calls `run` once after `delayMs` of quiet; every new trigger restarts the wait. */
export function createDebouncer(run: () => void, delayMs: number, timers = pageTimers) {
  let handle: ReturnType<typeof setTimeout> | undefined;
  return {
    trigger() {
      if (handle !== undefined) timers.clearTimeout(handle);
      handle = timers.setTimeout(() => {
        handle = undefined;
        run();
      }, delayMs);
    },
    cancel() {
      if (handle !== undefined) timers.clearTimeout(handle);
      handle = undefined;
    },
  };
}
