// Print queue monitor: the durable delivery queue by state, retry and cancel of single jobs,
// and the status of the three role printers: asked on demand, and a printer that holds a label
// the list shows asked again at the printer's own pace, so the label's card follows the printer
// once it is ready again.

import { Loader2, Printer, RefreshCw, RotateCcw, XCircle } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { desktopBridge, desktopCommands } from '../../bridge/pageShell';
import { errorText } from '../../bridge/errorReport';
import { Modal } from '../../dialogs/Modal';
import { StatTiles, WarningTitle } from '../../shared/ui';
import { useTexts } from '../../i18n/useTexts';
import { isConfigured, PRINTER_ROLES, ROLE_TITLE_KEYS, roleConfigs, type PrinterConfig, type PrinterRole } from '../../shared/printerRoles';
import {
  CANCELLABLE_STATES,
  createDebouncer,
  EMPTY_SUMMARY,
  cancelLeavesLabelInPrinter,
  FILTERS,
  filterCount,
  heldReason,
  jobWords,
  printerCardWords,
  printersToAsk,
  reportPrints,
  formatPayloadBytes,
  formatUpdatedAt,
  packCaption,
  jobsForFilter,
  printerCardTone,
  retryable,
  shortJobId,
  stateBadgeClass,
  toSummary,
  TONE_CLASSES,
  type PrinterStatusReport,
  type QueueFilter,
  type QueueJob,
  type QueueSummary,
  type ReadySince,
} from './queueRules';
import { STOPPED_PRINTER_ASK_MS } from '../../station/usePackPrinting';

const EVENT_DEBOUNCE_MS = 120;
const POLL_MS = 5000;
const LIST_LIMIT = 200;

export default function PrintQueuePage() {
  const { t, lang } = useTexts();
  const hasBackend = desktopBridge()?.runtime === 'webview';
  const [summary, setSummary] = useState<QueueSummary>(EMPTY_SUMMARY);
  const [jobs, setJobs] = useState<QueueJob[]>([]);
  const [filter, setFilter] = useState<QueueFilter>('attention');
  const [loading, setLoading] = useState(true);
  const [banner, setBanner] = useState<string | null>(null);
  // What a finished cancel left behind that the operator must know (a label still in the printer).
  const [notice, setNotice] = useState<string | null>(null);
  const [busyJob, setBusyJob] = useState<string | null>(null);
  // Read at the press: a second tap before the page drew the first one's busy state is no second retry.
  const working = useRef(false);
  const [confirmJob, setConfirmJob] = useState<QueueJob | null>(null);
  // The owed label whose cancel the operator is asked about: the item stays without a label.
  const [cancelJob, setCancelJob] = useState<QueueJob | null>(null);
  const [checking, setChecking] = useState(false);
  const [configs, setConfigs] = useState<Partial<Record<PrinterRole, PrinterConfig>>>({});
  const [reports, setReports] = useState<Partial<Record<PrinterRole, PrinterStatusReport>>>({});
  const [roleErrors, setRoleErrors] = useState<Partial<Record<PrinterRole, string>>>({});
  const [readySince, setReadySince] = useState<ReadySince>({});
  const shown = useRef(true);

  const reload = useCallback(
    async (withIndicator: boolean) => {
      if (!hasBackend) {
        setLoading(false);
        return;
      }
      if (withIndicator) setLoading(true);
      try {
        const commands = desktopCommands();
        const [nextSummary, nextJobs] = await Promise.all([
          commands.printerDurableSummary(),
          commands.printerDurableJobs({ limit: LIST_LIMIT }),
        ]);
        if (!shown.current) return;
        setSummary(toSummary(nextSummary));
        setJobs(Array.isArray(nextJobs) ? (nextJobs as QueueJob[]) : []);
        setBanner(null);
      } catch (error) {
        if (shown.current) setBanner(errorText(error));
      } finally {
        if (shown.current) setLoading(false);
      }
    },
    [hasBackend],
  );

  // The roles' settings, read as the page opens: a role with no printer says so before any check.
  useEffect(() => {
    if (!hasBackend) return;
    desktopBridge()
      ?.invoke('get-printer-config')
      .then((settings) => shown.current && setConfigs(roleConfigs(settings)))
      .catch((error) => console.error('[PrintQueue] get-printer-config failed:', error));
  }, [hasBackend]);

  /** What one role's printer answered, shown on its card; a printer that prints releases what it held. */
  const heard = useCallback((role: PrinterRole, config: PrinterConfig, askedAt: number, report: PrinterStatusReport | undefined, error?: string) => {
    setReports((current) => ({ ...current, [role]: report }));
    setRoleErrors((current) => ({ ...current, [role]: error }));
    if (reportPrints(report) && typeof config.id === 'string') {
      const id = config.id;
      setReadySince((current) => ((current[id] ?? 0) >= askedAt ? current : { ...current, [id]: askedAt }));
    }
  }, []);

  // A printer that holds a listed label is asked at the printer's own pace until it answers
  // that it prints: its held card then says the label should have come out.
  const asking = printersToAsk(jobs, configs, readySince).join(' ');
  useEffect(() => {
    if (!hasBackend || asking === '') return;
    let busy = false;
    const timer = setInterval(() => {
      if (busy) return;
      busy = true;
      void Promise.all(
        (asking.split(' ') as PrinterRole[]).map(async (role) => {
          const config = configs[role];
          if (!config) return;
          const askedAt = Date.now();
          try {
            const report = (await desktopCommands().printerQueryStatus(config)) as PrinterStatusReport;
            if (shown.current) heard(role, config, askedAt, report);
          } catch (error) {
            if (shown.current) heard(role, config, askedAt, undefined, errorText(error));
          }
        }),
      ).finally(() => {
        busy = false;
      });
    }, STOPPED_PRINTER_ASK_MS);
    return () => clearInterval(timer);
  }, [hasBackend, asking, configs, heard]);

  useEffect(() => {
    shown.current = true;
    void reload(true);
    const debouncer = createDebouncer(() => void reload(false), EVENT_DEBOUNCE_MS);
    let unsubscribe: (() => void) | null = null;
    let left = false;
    if (hasBackend) {
      desktopCommands()
        .subscribeDurableJobUpdates(() => debouncer.trigger())
        .then((off) => (left ? off() : (unsubscribe = off)))
        .catch((error) => console.error('[WebviewBridge] listen printer-durable-job-update:', error));
    }
    const poll = setInterval(() => {
      if (document.visibilityState === 'visible') void reload(false);
    }, POLL_MS);
    return () => {
      left = true;
      shown.current = false;
      unsubscribe?.();
      debouncer.cancel();
      clearInterval(poll);
    };
  }, [hasBackend, reload]);

  const retry = async (job: QueueJob) => {
    if (working.current) return;
    working.current = true;
    setBusyJob(job.jobId);
    setBanner(null);
    try {
      await desktopCommands().printerRetryDurable(job.jobId);
      setConfirmJob(null);
      await reload(false);
    } catch (error) {
      // The refusal is shown in the page's banner; a dialog left open would hide it.
      setConfirmJob(null);
      setBanner(errorText(error));
    } finally {
      working.current = false;
      setBusyJob(null);
    }
  };

  const cancel = async (job: QueueJob, declineLabel = false) => {
    if (working.current) return;
    working.current = true;
    setBusyJob(job.jobId);
    setBanner(null);
    setNotice(null);
    setCancelJob(null);
    try {
      await desktopCommands().printerCancelDurable(job.jobId, declineLabel);
      // The cancel takes the job off the station's queue; a label the printer took stays there.
      if (cancelLeavesLabelInPrinter(job)) {
        const caption = packCaption(job, t);
        setNotice(caption ? `${caption}\n${t('queue.cancelledInPrinter')}` : t('queue.cancelledInPrinter'));
      }
      await reload(false);
    } catch (error) {
      setBanner(errorText(error));
    } finally {
      working.current = false;
      setBusyJob(null);
    }
  };

  const checkPrinters = async () => {
    setChecking(true);
    setRoleErrors({});
    try {
      const loaded = roleConfigs(await desktopBridge()?.invoke('get-printer-config'));
      const askedAt = Date.now();
      const nextReports: Partial<Record<PrinterRole, PrinterStatusReport>> = {};
      const nextErrors: Partial<Record<PrinterRole, string>> = {};
      await Promise.all(
        PRINTER_ROLES.filter((role) => isConfigured(loaded[role])).map(async (role) => {
          try {
            nextReports[role] = (await desktopCommands().printerQueryStatus(loaded[role])) as PrinterStatusReport;
          } catch (error) {
            nextErrors[role] = errorText(error);
          }
        }),
      );
      if (!shown.current) return;
      setConfigs(loaded);
      setReports(nextReports);
      setRoleErrors(nextErrors);
      for (const role of PRINTER_ROLES) {
        const config = loaded[role];
        if (config && reportPrints(nextReports[role])) heard(role, config, askedAt, nextReports[role]);
      }
    } catch (error) {
      if (shown.current) setBanner(errorText(error));
    } finally {
      if (shown.current) setChecking(false);
    }
  };

  const listed = jobsForFilter(jobs, filter);
  // The question follows the card: a label its printer let out since is asked about as one that may be on paper.
  const confirmAsks = confirmJob ? jobWords(jobs.find((job) => job.jobId === confirmJob.jobId) ?? confirmJob, readySince).asks : null;
  const stats: Array<[string, number]> = [
    ['queue.total', summary.total],
    ['queue.active', summary.queued + summary.rendering + summary.sending],
    ['queue.accepted', summary.accepted],
    ['queue.uncertain', summary.uncertain],
    ['queue.failed', summary.failed],
    ['queue.cancelled', summary.cancelled],
  ];

  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-5 p-6">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold">{t('queue.title')}</h1>
          <p className="text-neutral-500">{t('queue.subtitle')}</p>
        </div>
        <div className="flex gap-2">
          <button type="button" data-testid="queue-refresh" disabled={loading} onClick={() => void reload(true)} className="flex min-h-11 items-center gap-2">
            <RefreshCw size={18} className={loading ? 'animate-spin' : ''} /> {t('queue.refresh')}
          </button>
          <button type="button" disabled={checking || !hasBackend} onClick={() => void checkPrinters()} className="flex min-h-11 items-center gap-2 !bg-emerald-600 text-white">
            <Printer size={18} className={checking ? 'animate-pulse' : ''} /> {t('queue.checkPrinters')}
          </button>
        </div>
      </header>
      {!hasBackend && <div className="rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-800">{t('queue.webviewOnly')}</div>}
      {banner && (
        <div role="alert" className="rounded-xl border border-red-300 bg-red-50 p-3 text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300">
          {banner}
        </div>
      )}
      {notice && (
        <div role="status" data-testid="queue-notice" className="whitespace-pre-line rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
          {notice}
        </div>
      )}
      <StatTiles tiles={stats.map(([key, value]) => [t(key), value])} className="grid-cols-2 md:grid-cols-6" />
      <section className="rounded-2xl border border-neutral-200 bg-white dark:border-neutral-800 dark:bg-neutral-900">
        <div className="flex flex-wrap gap-2 border-b border-neutral-200 p-3 dark:border-neutral-800" role="tablist">
          {FILTERS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              data-filter={entry.id}
              aria-selected={filter === entry.id}
              onClick={() => setFilter(entry.id)}
              className={`min-h-11 ${filter === entry.id ? '!bg-emerald-600 text-white' : ''}`}
            >
              {t(entry.textKey)} <span className="ml-1 font-mono">{filterCount(entry, summary, jobs)}</span>
            </button>
          ))}
        </div>
        <div className="overflow-y-auto" style={{ maxHeight: 'min(46vh, 420px)' }}>
          {loading && jobs.length === 0 ? (
            <div className="flex items-center justify-center gap-2 p-8 text-neutral-500">
              <Loader2 className="animate-spin" size={20} /> {t('queue.loading')}
            </div>
          ) : listed.length === 0 ? (
            <div className="p-8 text-center">
              <div className="font-medium">{t('queue.empty')}</div>
              <div className="text-sm text-neutral-500">{t('queue.emptyHint')}</div>
            </div>
          ) : (
            <ul className="divide-y divide-neutral-200 dark:divide-neutral-800">
              {listed.map((job) => {
                const held = heldReason(job);
                const words = jobWords(job, readySince);
                return (
                  <li key={job.jobId} data-job-id={job.jobId} data-held={words.asks === 'held' ? held! : undefined} className="flex flex-wrap items-center gap-4 p-3">
                    <span data-testid="job-state" className={`rounded-full px-3 py-1 text-xs font-semibold ${stateBadgeClass(words.stateKey === 'queue.state.labelled' ? 'accepted' : job.state)}`}>
                      {t(words.stateKey)}
                    </span>
                    <div className="min-w-0 flex-1">
                      <div className="flex flex-wrap items-baseline gap-x-3">
                        <span className="font-bold">{job.printerName}</span>
                        <span className="font-mono text-xs text-neutral-500" title={job.jobId}>
                          ID {shortJobId(job.jobId)}
                        </span>
                        <span className="text-xs text-neutral-500">
                          {(job.protocol ?? '').toUpperCase()} / {job.connection}
                        </span>
                        <span className="font-mono text-xs text-neutral-500">{formatPayloadBytes(job.payloadBytes)}</span>
                      </div>
                      {packCaption(job, t) !== null && (
                        <div data-testid="job-pack" className="font-semibold">
                          {packCaption(job, t)}
                        </div>
                      )}
                      {words.stateKey === 'queue.state.labelled' ? (
                        <div data-testid="job-reason" className="text-sm text-emerald-700 dark:text-emerald-400">
                          {t('queue.labelledLater', { id: shortJobId(job.labelledBy!) })}
                        </div>
                      ) : held ? (
                        <div data-testid="job-reason" className="text-sm text-amber-800 dark:text-amber-300">
                          {t(words.reasonKey!, { hold: t(`ws.hold.${held}`) })}
                        </div>
                      ) : words.reasonKey !== null && (
                        <div data-testid="job-reason" className={`text-sm ${job.state === 'cancelled' ? 'text-neutral-600' : 'text-red-600'}`}>
                          {t(words.reasonKey)}
                        </div>
                      )}
                      {/* A held card's reason already says in the page's language what the printer's raw answer says. */}
                      {job.lastError && !held ? (
                        <div data-testid="job-error" className="line-clamp-2 text-xs text-neutral-500">
                          {job.lastError}
                        </div>
                      ) : null}
                      <div data-testid="job-time" className="text-xs text-neutral-500">
                        {t('queue.attempts')}: {job.attemptCount ?? 0} · {t('queue.updated')}: {formatUpdatedAt(job.updatedAtMs, lang)}
                      </div>
                    </div>
                    <div className="flex gap-2">
                      {retryable(job) && (
                        <button
                          type="button"
                          data-action="retry"
                          disabled={busyJob === job.jobId}
                          onClick={() => (job.state === 'uncertain' ? setConfirmJob(job) : void retry(job))}
                          className="flex min-h-11 items-center gap-1"
                        >
                          <RotateCcw size={16} className={busyJob === job.jobId ? 'animate-spin' : ''} /> {t('queue.retry')}
                        </button>
                      )}
                      {CANCELLABLE_STATES.includes(job.state) && (
                        <button
                          type="button"
                          data-action="cancel"
                          disabled={busyJob === job.jobId}
                          onClick={() => (job.owedLabel ? setCancelJob(job) : void cancel(job))}
                          className="flex min-h-11 items-center gap-1 text-red-600"
                        >
                          <XCircle size={16} /> {t('queue.cancel')}
                        </button>
                      )}
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      </section>
      <section className="flex flex-col gap-3">
        <div>
          <h2 className="text-lg font-semibold">{t('queue.printerStatus')}</h2>
          <p className="text-sm text-neutral-500">{t('queue.printerStatusHint')}</p>
        </div>
        <div className="grid gap-3 md:grid-cols-3">
          {PRINTER_ROLES.map((role) => {
            const report = isConfigured(configs[role]) ? reports[role] : undefined;
            const card = printerCardWords(configs[role], report, isConfigured(configs[role]) ? roleErrors[role] : undefined, t);
            return (
              <div key={role} data-role={role} className={`rounded-2xl border-2 bg-white p-4 dark:bg-neutral-900 ${TONE_CLASSES[printerCardTone(report)]}`}>
                <div className="text-sm text-neutral-500">{t(ROLE_TITLE_KEYS[role])}</div>
                <div className="font-semibold">{card.name}</div>
                <span data-testid="printer-state" className="mt-1 inline-block rounded-full bg-neutral-100 px-2 py-0.5 text-xs font-semibold dark:bg-neutral-800">
                  {card.badge}
                </span>
                <div data-testid="printer-line" className="mt-1 text-sm text-neutral-500">
                  {card.line}
                </div>
                {card.raw && <div className="mt-1 text-xs break-words text-neutral-400">{card.raw}</div>}
              </div>
            );
          })}
        </div>
      </section>
      {cancelJob && (
        <Modal layer={300} labelledBy="cancel-owed-title" className="w-full max-w-md p-6">
          <div data-testid="cancel-owed">
            <WarningTitle id="cancel-owed-title">{t('queue.cancelOwedTitle')}</WarningTitle>
            <p className="mb-2 text-neutral-600 dark:text-neutral-300">{t('queue.cancelOwedText')}</p>
            <p data-testid="cancel-subject" className={`mb-4 text-sm ${packCaption(cancelJob, t) === null ? 'font-mono' : 'font-semibold'}`}>
              {packCaption(cancelJob, t) ?? `${cancelJob.printerName} · ${shortJobId(cancelJob.jobId)}`}
            </p>
            <div className="flex gap-2">
              <button type="button" data-action="cancel-back" className="min-h-12 flex-1 px-2 leading-tight" onClick={() => setCancelJob(null)}>
                {t('queue.close')}
              </button>
              <button
                type="button"
                data-action="cancel-decline"
                disabled={busyJob === cancelJob.jobId}
                className="min-h-12 flex-1 !bg-red-700 px-2 font-semibold leading-tight text-white"
                onClick={() => void cancel(cancelJob, true)}
              >
                {t('queue.cancelOwedConfirm')}
              </button>
            </div>
          </div>
        </Modal>
      )}
      {confirmJob && (
        <Modal layer={300} labelledBy="retry-title" className="w-full max-w-md p-6">
          <WarningTitle id="retry-title">{t(confirmAsks === 'held' ? 'ws.reprintHeldTitle' : 'queue.retryUncertainTitle')}</WarningTitle>
          <p className="mb-2 text-neutral-600 dark:text-neutral-300">
            {confirmAsks === 'held'
              ? t('queue.reason.held', { hold: t(`ws.hold.${heldReason(confirmJob)!}`) })
              : t(heldReason(confirmJob) ? 'queue.reason.released' : 'queue.retryUncertainText')}
          </p>
          {/* A pack's label is named by its pack, as everywhere else; another job by its printer and id. */}
          <p data-testid="retry-subject" className={`mb-4 text-sm ${packCaption(confirmJob, t) === null ? 'font-mono' : 'font-semibold'}`}>
            {packCaption(confirmJob, t) ?? `${confirmJob.printerName} · ${shortJobId(confirmJob.jobId)}`}
          </p>
          <div className="flex gap-2">
            <button type="button" className="min-h-12 flex-1 px-2 leading-tight" onClick={() => setConfirmJob(null)}>
              {t('queue.close')}
            </button>
            <button
              type="button"
              data-action="retry-anyway"
              disabled={busyJob === confirmJob.jobId}
              className="min-h-12 flex-1 !bg-amber-700 px-2 font-semibold leading-tight text-white"
              onClick={() => void retry(confirmJob)}
            >
              {t(confirmAsks === 'held' ? 'ws.reprintHeldConfirm' : 'queue.retryAnyway')}
            </button>
          </div>
        </Modal>
      )}
    </div>
  );
}
