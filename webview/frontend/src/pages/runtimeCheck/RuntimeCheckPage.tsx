// Runtime check page (?diagnostics=true): tests in one pass that the back end is complete and
// running, shows its counters and limits, and logs one line when everything is in order.

import { CheckCircle2, FolderOpen, Loader2, Network, Power, ServerCog } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { desktopBridge, desktopCommands } from '../../bridge/pageShell';
import { errorText } from '../../bridge/errorReport';
import './runtime-check.css';
import { firstFailure, kib, mib, num, serverStatusOf, STATUS_INITIAL, STATUS_PASSED } from './runtimeChecks';

type Obj = Record<string, unknown>;
const obj = (value: unknown): Obj => (value && typeof value === 'object' && !Array.isArray(value) ? (value as Obj) : {});
const shown = (value: unknown) => (value === undefined || value === null || value === '' ? '—' : String(value));

interface Loaded {
  version: string | null;
  contract: Obj;
  network: Obj;
  ingress: Obj;
  scale: Obj;
  transport: Obj;
  generator: Obj;
  identityLoaded: boolean;
  counters: Obj;
}

export default function RuntimeCheckPage() {
  const [status, setStatus] = useState(STATUS_INITIAL);
  const [busy, setBusy] = useState(true);
  const [server, setServer] = useState<'connected' | 'disconnected'>('disconnected');
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    const bridge = desktopBridge();
    const off = bridge?.on('server-status-updated', (payload) => {
      const next = serverStatusOf(payload);
      if (next) setServer(next);
    });
    bridge?.send('renderer-ready');
    const commands = desktopCommands();
    const invoke = (channel: string) => bridge?.invoke(channel) ?? Promise.reject(new Error('desktop bridge is not installed'));
    (async () => {
      try {
        const [version, contract, network, ingress, scale, transport, generator, serverStatus, scaleConfig, numberingConfig, printerConfig, identity, counters] =
          await Promise.all([
            invoke('updater:get-version'),
            commands.contractSummary(),
            commands.networkSummary(),
            commands.ingressSummary(),
            commands.scaleSummary(),
            commands.printerTransportSummary(),
            commands.printerGeneratorSummary(),
            invoke('get-server-status'),
            invoke('get-scale-config'),
            invoke('get-numbering-config'),
            invoke('get-printer-config'),
            invoke('get-identity'),
            invoke('get-latest-counters'),
          ]);
        const failure = firstFailure({ scaleConfig, numberingConfig, printerConfig, counters, network, ingress });
        if (!mounted.current) return;
        if (failure) {
          setStatus(failure);
          return;
        }
        setLoaded({
          version: typeof version === 'string' ? version : null,
          contract: obj(contract),
          network: obj(network),
          ingress: obj(ingress),
          scale: obj(scale),
          transport: obj(transport),
          generator: obj(generator),
          identityLoaded: typeof identity === 'object' && identity !== null,
          counters: obj(counters),
        });
        const next = serverStatusOf(serverStatus);
        if (next) setServer(next);
        setStatus(STATUS_PASSED);
        commands
          .log(
            `Runtime diagnostics passed: network=${String(obj(network).workerRunning)} printerWorkers=${String(obj(transport).workerCount)} generated=${String(
              obj(generator).generatedJobs,
            )} status=${typeof serverStatus === 'string' ? serverStatus : JSON.stringify(serverStatus)}`,
          )
          .catch((error) => console.error('[MigrationRuntime] diagnostics log:', error));
      } catch (error) {
        if (mounted.current) setStatus(errorText(error));
      } finally {
        if (mounted.current) setBusy(false);
      }
    })();
    return () => {
      mounted.current = false;
      off?.();
    };
  }, []);

  const openLogs = async () => {
    setBusy(true);
    try {
      setStatus(`Открыт каталог: ${String(await desktopCommands().openLogsFolder())}`);
    } catch (error) {
      setStatus(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const c = loaded?.contract ?? {};
  const n = loaded?.network ?? {};
  const i = loaded?.ingress ?? {};
  const s = loaded?.scale ?? {};
  const p = loaded?.transport ?? {};
  const g = loaded?.generator ?? {};
  const counters = loaded?.counters ?? {};
  const running = (value: unknown) => (value === true ? '✓' : '…');
  const commandsList = Array.isArray(c.migratedCommands) ? (c.migratedCommands as unknown[]).map(String) : [];

  return (
    <div className="migration-shell">
      <article className="migration-card" aria-labelledby="migration-title">
        <header className="migration-heading">
          <div className="migration-icon">
            <ServerCog size={30} />
          </div>
          <div>
            <p className="migration-eyebrow">Параллельная оболочка</p>
            <h1 id="migration-title">Morvenkast на Backend / Webview</h1>
            <p>Архивный установщик 1.3.x сохранён как rollback. Webview/Backend ведёт SQLite-цикл и единый Serial/TCP worker промышленных весов.</p>
          </div>
        </header>
        <div className="migration-status" role="status">
          {busy ? <Loader2 size={20} className="migration-spin" /> : <CheckCircle2 size={20} />}
          <span data-testid="runtime-status">{status}</span>
        </div>
        <div className="migration-grid">
          <div>
            <strong>{loaded?.version ?? '—'}</strong>
            <span>Версия</span>
          </div>
          <div>
            <strong>{shown(c.invokeChannels)}</strong>
            <span>Invoke</span>
          </div>
          <div>
            <strong>{shown(c.sendChannels)}</strong>
            <span>Send</span>
          </div>
          <div>
            <strong>{shown(c.eventChannels)}</strong>
            <span>Events</span>
          </div>
          <div className={server === 'connected' ? 'migration-online' : undefined}>
            <strong>
              <Network size={20} /> {server === 'connected' ? 'Online' : 'Offline'}
            </strong>
            <span>Сервер</span>
          </div>
        </div>
        <div className="migration-split">
          <section className="migration-storage">
            <h2>Persisted storage</h2>
            <div className="migration-tags">
              <span>{loaded ? '✓' : '…'} Весы</span>
              <span>{loaded ? '✓' : '…'} Нумерация</span>
              <span>{loaded ? '✓' : '…'} Принтеры</span>
              <span>{loaded?.identityLoaded ? '✓ Identity' : '○ Identity не настроен'}</span>
            </div>
          </section>
          <section className="migration-network">
            <h2>Сеть Backend</h2>
            <div className="migration-tags">
              <span>{running(n.workerRunning)} 1 worker</span>
              <span>HTTP {shown(n.httpTimeoutMs)} мс</span>
              <span>UDP {shown(n.discoveryIntervalMs)} мс</span>
              <span>≤ {kib(n.discoveryDatagramLimit)} КиБ</span>
            </div>
          </section>
          <section className="migration-ingress">
            <h2>Вход сервера</h2>
            <div className="migration-tags">
              <span>✓ {typeof i.bindAddress === 'string' ? i.bindAddress : ':5556'}</span>
              <span>Sync ≤ {mib(i.syncBodyLimit)} МиБ</span>
              <span>Job ≤ {mib(i.printJobBodyLimit)} МиБ</span>
              <span>{num(i.completedRequests)} запросов</span>
            </div>
          </section>
          <section className="migration-scale">
            <h2>Весы Backend</h2>
            <div className="migration-tags">
              <span>{running(s.workerRunning)} 1 worker</span>
              <span>{shown(s.status)}</span>
              <span>{shown(s.protocolId)}</span>
              <span>
                {num(s.emittedReadings)} / {num(s.droppedReadings)}
              </span>
            </div>
          </section>
          <section className="migration-operational">
            <h2>Операционный SQLite</h2>
            <div className="migration-tags">
              <span>✓ 1 persistent connection</span>
              <span>{num(counters.totalUnits)} упаковок</span>
              <span>{num(counters.totalBoxes)} коробов</span>
              <span>
                {num(counters.unitsInBox)} / {num(counters.boxesInPallet)} текущие
              </span>
            </div>
          </section>
          <section className="migration-printer">
            <h2>Принтер TCP Backend</h2>
            <div className="migration-tags">
              <span>
                {num(p.workerCount)} / {num(p.maxWorkers)} workers
              </span>
              <span>
                {num(p.queuedNow)} / {num(p.queueCapacityPerPrinter)} очередь
              </span>
              <span>
                {num(p.completedJobs)} / {num(p.failedJobs)} jobs
              </span>
              <span>
                TCP {num(p.tcpJobs)} · COM {num(p.serialJobs)} · spooler {num(p.spoolerJobs)}
              </span>
              <span>GDI {num(p.driverBitmapJobs)}</span>
              <span>{kib(p.bytesSent)} КиБ TCP</span>
              <span>{num(g.generatedJobs)} native</span>
              <span>{num(g.fallbackJobs)} fallback</span>
              <span>{kib(g.fallbackBytesGenerated)} КиБ fallback</span>
              <span>≤ {num(g.maxElements)} элементов</span>
            </div>
          </section>
        </div>
        <details className="migration-commands">
          <summary>Мигрированные команды: {commandsList.length}</summary>
          <div className="migration-tags">
            {commandsList.map((name) => (
              <span key={name}>{name}</span>
            ))}
          </div>
        </details>
        <div className="migration-actions">
          <button type="button" disabled={busy} onClick={() => void openLogs()}>
            <FolderOpen size={18} /> Открыть логи
          </button>
          <button type="button" className="migration-danger" onClick={() => desktopBridge()?.send('quit-app')}>
            <Power size={18} /> Закрыть runtime
          </button>
        </div>
      </article>
    </div>
  );
}
