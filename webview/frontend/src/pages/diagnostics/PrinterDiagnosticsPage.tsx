// Printer diagnostics: on-demand status query and print planning per role, an exact-size
// calibration print, and the diagnostic report export. Nothing runs in the background.

import { AlertTriangle, CheckCircle2, CircleDashed, FileJson, FileArchive, Loader2, Play, Ruler, XCircle } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { desktopBridge, desktopCommands } from '../../bridge/pageShell';
import { errorText } from '../../bridge/errorReport';
import { Modal } from '../../dialogs/Modal';
import { exportRefusalText } from '../../shared/stickRefusal';
import { StatTiles } from '../../shared/ui';
import { useTexts } from '../../i18n/useTexts';
import { isConfigured, PRINTER_ROLES, ROLE_TITLE_KEYS, roleConfigs, type PrinterConfig, type PrinterRole } from '../../shared/printerRoles';
import { APP_VERSION } from '../../version';
import { CAPABILITY_STATUS_KEYS } from '../settings/printerProfiles';
import { buildCalibrationDoc, clampSizeMm, defaultSize, INITIAL_SIZES, type SizeMm } from './calibration';
import { buildDiagnosticReport, connectionText, roundMs, type RoleCheckResult } from './report';

/** A printer's state in the operator's language; a state of no known name shows as it came. */
function statusText(status: string, t: (key: string) => string): string {
  const key = CAPABILITY_STATUS_KEYS[status];
  return key ? t(key) : status;
}

type Configs = Partial<Record<PrinterRole, PrinterConfig>>;
type Results = Partial<Record<PrinterRole, RoleCheckResult>>;

const SUMMARY_CALLS = {
  runtime: () => desktopCommands().contractSummary(),
  network: () => desktopCommands().networkSummary(),
  ingress: () => desktopCommands().ingressSummary(),
  scale: () => desktopCommands().scaleSummary(),
  transport: () => desktopCommands().printerTransportSummary(),
  durableQueue: () => desktopCommands().printerDurableSummary(),
  generator: () => desktopCommands().printerGeneratorSummary(),
};

async function runtimeSummaries(): Promise<Record<string, unknown>> {
  const entries = await Promise.all(
    Object.entries(SUMMARY_CALLS).map(async ([key, call]) => {
      try {
        return [key, await call()] as const;
      } catch (error) {
        return [key, { error: errorText(error) }] as const;
      }
    }),
  );
  return Object.fromEntries(entries);
}

function pageEnvironment(): Record<string, unknown> {
  const nav = navigator as Navigator & { deviceMemory?: number };
  return {
    userAgent: nav.userAgent,
    language: nav.language,
    hardwareConcurrency: nav.hardwareConcurrency,
    deviceMemoryGb: nav.deviceMemory ?? null,
    viewport: { width: window.innerWidth, height: window.innerHeight, devicePixelRatio: window.devicePixelRatio },
    screen: { width: window.screen.width, height: window.screen.height },
  };
}

async function checkRole(role: PrinterRole, config: PrinterConfig, size: SizeMm): Promise<RoleCheckResult> {
  const started = performance.now();
  const result: RoleCheckResult = { role, startedAt: new Date().toISOString(), durationMs: 0, success: false, errors: [] };
  const doc = buildCalibrationDoc(role, config, size, Date.now());
  const commands = desktopCommands();
  const statusStart = performance.now();
  try {
    result.status = (await commands.printerQueryStatus(config)) as Record<string, unknown>;
  } catch (error) {
    result.errors.push(errorText(error));
  }
  result.statusQueryMs = roundMs(performance.now() - statusStart);
  const planStart = performance.now();
  const [backend, generation] = await Promise.allSettled([
    commands.printerPlanBackend(config, doc),
    commands.printerPlanGeneration(config, doc, {}),
  ]);
  if (backend.status === 'fulfilled') result.backendPlan = backend.value as Record<string, unknown>;
  else result.errors.push(errorText(backend.reason));
  if (generation.status === 'fulfilled') result.generationPlan = generation.value as Record<string, unknown>;
  else result.errors.push(errorText(generation.reason));
  result.planningMs = roundMs(performance.now() - planStart);
  result.success = result.errors.length === 0 && result.backendPlan?.ready === true && result.status?.reachable === true;
  result.durationMs = roundMs(performance.now() - started);
  return result;
}

function cardBorder(result: RoleCheckResult | undefined): string {
  if (!result || (!result.status && !result.backendPlan)) return 'border-neutral-200 dark:border-neutral-800';
  if (result.status?.reachable !== true || result.backendPlan?.ready !== true) return 'border-red-400 dark:border-red-800';
  if (result.success) return 'border-emerald-400 dark:border-emerald-700';
  return 'border-amber-400 dark:border-amber-700';
}

export default function PrinterDiagnosticsPage() {
  const { t } = useTexts();
  const hasBackend = desktopBridge()?.runtime === 'webview';
  const [configs, setConfigs] = useState<Configs>({});
  const [configLoading, setConfigLoading] = useState(true);
  const [sizes, setSizes] = useState<Record<PrinterRole, SizeMm>>(INITIAL_SIZES);
  const [results, setResults] = useState<Results>({});
  const [checking, setChecking] = useState<Set<PrinterRole>>(new Set());
  const [calibrating, setCalibrating] = useState<Set<PrinterRole>>(new Set());
  const [confirmRole, setConfirmRole] = useState<PrinterRole | null>(null);
  const [exporting, setExporting] = useState<'json' | 'zip' | null>(null);
  const [message, setMessage] = useState<{ text: string; kind: 'success' | 'error' } | null>(null);
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    (async () => {
      try {
        const loaded = roleConfigs(await desktopBridge()?.invoke('get-printer-config'));
        if (!shown.current) return;
        setConfigs(loaded);
        setSizes({
          packPrinter: defaultSize('packPrinter', loaded.packPrinter),
          boxPrinter: defaultSize('boxPrinter', loaded.boxPrinter),
          palletPrinter: defaultSize('palletPrinter', loaded.palletPrinter),
        });
      } catch (error) {
        if (shown.current) setMessage({ text: errorText(error), kind: 'error' });
      } finally {
        if (shown.current) setConfigLoading(false);
      }
    })();
    return () => {
      shown.current = false;
    };
  }, []);

  const configuredRoles = PRINTER_ROLES.filter((role) => isConfigured(configs[role]));

  const runChecks = async (roles: PrinterRole[]) => {
    setChecking((current) => new Set([...current, ...roles]));
    const done = await Promise.all(roles.map(async (role) => [role, await checkRole(role, configs[role]!, sizes[role])] as const));
    if (!shown.current) return;
    setResults((current) => {
      const next = { ...current };
      for (const [role, result] of done) next[role] = { ...result, calibration: current[role]?.calibration };
      return next;
    });
    setChecking((current) => new Set([...current].filter((role) => !roles.includes(role))));
  };

  const calibrate = async (role: PrinterRole) => {
    setConfirmRole(null);
    const config = configs[role];
    if (!isConfigured(config)) return;
    setCalibrating((current) => new Set(current).add(role));
    const size = sizes[role];
    const started = performance.now();
    const attemptedAt = new Date().toISOString();
    let success = false;
    let failure = '';
    try {
      const { printWebviewLabel } = await import('../../print/webviewPrintOrchestrator');
      success = Boolean(
        await printWebviewLabel({
          labelDoc: buildCalibrationDoc(role, config, size, Date.now()),
          data: {},
          printerConfig: { ...config, widthMm: size.widthMm, heightMm: size.heightMm },
          jobIdempotencyKey: `printer-calibration:${role}:${Date.now()}`,
        }),
      );
    } catch (error) {
      failure = errorText(error);
    }
    if (!shown.current) return;
    const calibration = { attemptedAt, widthMm: size.widthMm, heightMm: size.heightMm, durationMs: roundMs(performance.now() - started), success };
    setResults((current) => ({
      ...current,
      [role]: current[role]
        ? { ...current[role]!, calibration }
        : { role, startedAt: attemptedAt, durationMs: calibration.durationMs, success: false, errors: [], calibration },
    }));
    setCalibrating((current) => new Set([...current].filter((r) => r !== role)));
    setMessage(
      success
        ? { text: t('diagnostics.printed'), kind: 'success' }
        : { text: failure ? `${t('diagnostics.printFailed')} ${failure}` : t('diagnostics.printFailed'), kind: 'error' },
    );
  };

  const exportReport = async (format: 'json' | 'zip') => {
    setExporting(format);
    try {
      const report = buildDiagnosticReport({
        generatedAt: new Date().toISOString(),
        version: APP_VERSION,
        runtime: desktopBridge()?.runtime ?? 'unknown',
        environment: pageEnvironment(),
        runtimeSummaries: await runtimeSummaries(),
        configs,
        results,
      });
      const reply = (await desktopCommands().printerExportDiagnostic(report, format)) as { path?: string } | null;
      if (shown.current && reply?.path) setMessage({ text: `${t('diagnostics.reportExported')}: ${reply.path}`, kind: 'success' });
    } catch (error) {
      if (shown.current) setMessage({ text: exportRefusalText(errorText(error), t), kind: 'error' });
    } finally {
      if (shown.current) setExporting(null);
    }
  };

  const resultList = Object.values(results).filter(Boolean) as RoleCheckResult[];
  const tiles: Array<[string, number]> = [
    ['diagnostics.configured', configuredRoles.length],
    ['diagnostics.checked', resultList.length],
    ['diagnostics.available', resultList.filter((r) => r.status?.reachable === true).length],
    ['diagnostics.ready', resultList.filter((r) => r.backendPlan?.ready === true).length],
  ];

  return (
    <div className="mx-auto flex max-w-6xl flex-col gap-5 p-6">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold">{t('diagnostics.title')}</h1>
          <p className="text-neutral-500">{t('diagnostics.subtitle')}</p>
        </div>
        <div className="flex gap-2">
          {(['json', 'zip'] as const).map((format) => (
            <button key={format} type="button" disabled={!hasBackend || exporting !== null} onClick={() => void exportReport(format)} className="flex min-h-11 items-center gap-2">
              {exporting === format ? <Loader2 size={18} className="animate-spin" /> : format === 'json' ? <FileJson size={18} /> : <FileArchive size={18} />}
              {format.toUpperCase()}
            </button>
          ))}
          <button
            type="button"
            data-testid="diagnostics-run-all"
            disabled={!hasBackend || configLoading || checking.size > 0 || configuredRoles.length === 0}
            onClick={() => void runChecks(configuredRoles)}
            className="flex min-h-11 items-center gap-2 !bg-emerald-600 text-white"
          >
            <Play size={18} /> {t('diagnostics.runAll')}
          </button>
        </div>
      </header>
      <StatTiles tiles={tiles.map(([key, value]) => [t(key), value])} className="grid-cols-2 md:grid-cols-4" />
      {!hasBackend && <div className="rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-800">{t('diagnostics.webviewOnly')}</div>}
      {message && (
        <div role={message.kind === 'error' ? 'alert' : 'status'} className={`rounded-xl p-3 ${message.kind === 'error' ? 'bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300' : 'bg-emerald-50 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300'}`}>
          {message.text}
        </div>
      )}
      <section className="grid gap-4 xl:grid-cols-3">
        {PRINTER_ROLES.map((role) => {
          const config = configs[role];
          const configured = isConfigured(config);
          const result = results[role];
          const busy = checking.has(role) || calibrating.has(role);
          const Icon = !result ? CircleDashed : result.success ? CheckCircle2 : result.status?.reachable === true ? AlertTriangle : XCircle;
          const rows: Array<[string, string]> = [
            [t('diagnostics.connection'), connectionText(config)],
            [t('diagnostics.protocol'), config?.protocol ? String(config.protocol).toUpperCase() : '—'],
            ['DPI', String(config?.dpi ?? 203)],
            [t('diagnostics.status'), typeof result?.status?.status === 'string' ? statusText(result.status.status as string, t) : t('diagnostics.notRun')],
            [t('diagnostics.backend'), typeof result?.backendPlan?.backend === 'string' ? (result.backendPlan.backend as string) : '—'],
            [t('diagnostics.latency'), result?.statusQueryMs !== undefined ? `${result.statusQueryMs} / ${result.planningMs ?? 0} ms` : '—'],
          ];
          return (
            <div key={role} data-role={role} className={`flex flex-col gap-3 rounded-2xl border-2 bg-white p-4 dark:bg-neutral-900 ${cardBorder(result)}`}>
              <div className="flex items-start justify-between gap-2">
                <div>
                  <div className="text-sm text-neutral-500">{t(ROLE_TITLE_KEYS[role])}</div>
                  <div className="font-semibold">{config?.name || t('diagnostics.notConfigured')}</div>
                </div>
                <Icon size={22} className={checking.has(role) ? 'animate-spin text-neutral-400' : 'text-neutral-500'} />
              </div>
              <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
                {rows.map(([label, value]) => (
                  <div key={label} className="contents">
                    <dt className="text-neutral-500">{label}</dt>
                    <dd className="truncate font-mono">{value}</dd>
                  </div>
                ))}
              </dl>
              {result && result.errors.length > 0 && <div className="line-clamp-2 text-sm text-red-600">{result.errors.join(' · ')}</div>}
              {result?.status?.statusAnswers === 'cannot-prove' && (
                <div data-status-answers="cannot-prove" className="text-sm text-amber-700 dark:text-amber-400">
                  {t('printer.answersUnconfirmable')}
                </div>
              )}
              <div>
                <div className="mb-1 flex items-center gap-1 text-sm font-medium">
                  <Ruler size={14} /> {t('diagnostics.exactSize')}
                </div>
                <div className="grid grid-cols-2 gap-2">
                  {(['widthMm', 'heightMm'] as const).map((field) => (
                    <label key={field} className="text-xs text-neutral-500">
                      {t(field === 'widthMm' ? 'diagnostics.width' : 'diagnostics.height')}, mm
                      <SizeField
                        value={sizes[role][field]}
                        onCommit={(value) => setSizes((current) => ({ ...current, [role]: { ...current[role], [field]: value } }))}
                      />
                    </label>
                  ))}
                </div>
              </div>
              <div className="flex flex-wrap gap-2">
                <button type="button" disabled={!configured || busy} onClick={() => void runChecks([role])} className="min-h-11 flex-1 !px-3">
                  {t('diagnostics.check')}
                </button>
                <button type="button" disabled={!configured || busy} onClick={() => setConfirmRole(role)} className="min-h-11 flex-1 !px-3">
                  {t('diagnostics.calibrate')}
                </button>
              </div>
            </div>
          );
        })}
      </section>
      <p className="text-sm text-neutral-500">{t('diagnostics.onDemandHint')}</p>
      {confirmRole && (
        <Modal layer={400} onBackdrop={() => setConfirmRole(null)} labelledBy="calibrate-title" className="w-full max-w-md p-6 text-center">
          <h2 id="calibrate-title" className="mb-2 text-lg font-semibold">
            {t('diagnostics.confirmTitle')}
          </h2>
          <p className="mb-3 text-neutral-600 dark:text-neutral-300">{t('diagnostics.confirmText')}</p>
          <div className="mb-5 font-mono text-3xl font-bold">
            {sizes[confirmRole].widthMm} × {sizes[confirmRole].heightMm} mm
          </div>
          <div className="flex gap-2">
            <button type="button" className="h-12 flex-1" onClick={() => setConfirmRole(null)}>
              {t('diagnostics.cancel')}
            </button>
            <button type="button" className="h-12 flex-1 !bg-emerald-600 font-semibold text-white" onClick={() => void calibrate(confirmRole)}>
              {t('diagnostics.printOne')}
            </button>
          </div>
        </Modal>
      )}
    </div>
  );
}

/** A millimetre field that clamps what was typed once the operator leaves it or presses Enter. */
function SizeField({ value, onCommit }: { value: number; onCommit: (value: number) => void }) {
  const [draft, setDraft] = useState(String(value));
  useEffect(() => setDraft(String(value)), [value]);
  const commit = () => {
    const clamped = clampSizeMm(draft);
    setDraft(String(clamped));
    onCommit(clamped);
  };
  return (
    <input
      type="number"
      step={0.1}
      min={20}
      max={500}
      value={draft}
      onChange={(event) => setDraft(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === 'Enter') commit();
      }}
      className="mt-1 min-h-11 w-full rounded-lg border border-neutral-300 bg-white px-2 py-2 font-mono text-base text-neutral-900 dark:border-neutral-700 dark:bg-neutral-800 dark:text-neutral-100"
    />
  );
}
