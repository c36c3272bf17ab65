// Root of the station application: loads the station state, follows server, session and data
// events, asks for the operator when the station needs one, and lays out sidebar and pages. A page
// that does not work the station (another window does) shows that over the whole screen instead,
// and loads the station afresh once it takes the work over.

import { Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { desktopBridge, workPage } from '../bridge/pageShell';
import { isObject } from '../shared/json';
import { hasActivePrinter, pagePrinterStart } from '../station/printerStart';
import { Modal } from '../dialogs/Modal';
import { DialogsShown, OpenDialogsProvider } from '../dialogs/openDialogs';
import { WarningTitle } from '../shared/ui';
import { adoptSavedLanguage, pageLocalStorage } from '../i18n/language';
import { useTexts } from '../i18n/useTexts';
import { LoginScreen } from '../operator/LoginScreen';
import { asOperator, openBoxPage, switchBlockedLines, type Operator } from '../operator/operator';
import { demoOperator, OperatorSessionProvider, useOperatorSession } from '../operator/session';
import { PAGES, type PageId } from './pages';
import { Sidebar } from './Sidebar';
import { discoveryEffect, isDemoStation, parseStationNumber, TOAST_MS } from './stationState';
import { ThemeProvider } from './theme';
import { useToast } from '../shared/useToast';
import { Toast, type ToastMessage } from './Toast';
import { useWorkView, WorkElsewhere } from './WorkElsewhere';

interface StationState {
  stationNumber: number | null;
  stationUuid: string | null;
  identityPresent: boolean;
  demoFlag: boolean;
  session: Operator | null;
}

const NO_STATION: StationState = {
  stationNumber: null,
  stationUuid: null,
  identityPresent: false,
  demoFlag: false,
  session: null,
};

/** The application under one register of open dialogs: the login's and the station's alike. */
export function App() {
  return (
    <OpenDialogsProvider>
      <StationRoot />
    </OpenDialogsProvider>
  );
}

function StationRoot() {
  const { t } = useTexts();
  const [station, setStation] = useState<StationState>(NO_STATION);
  const [serverStatus, setServerStatus] = useState('disconnected');
  const [loading, setLoading] = useState(true);
  const [continuedWithout, setContinuedWithout] = useState(false);
  const [toast, showToast] = useToast<ToastMessage>(TOAST_MS);
  const printersBegun = useRef(false);
  const work = useWorkView();
  const workedBefore = useRef(work.state);

  const loadStation = useCallback(async () => {
    const bridge = desktopBridge();
    try {
      if (!bridge) throw new Error('desktop bridge is not installed');
      let printerSettings: unknown = null;
      try {
        printerSettings = await bridge.invoke('get-printer-config');
        adoptSavedLanguage(printerSettings, { storage: pageLocalStorage(), target: window });
      } catch (error) {
        console.error('App: Failed to read the saved language', error);
      }
      // The page's label drawing (a bitmap road's worker, its fonts and barcode renderer) is made
      // ready as the page starts: begun only once a screen had loaded its printer settings, it
      // was still loading when ПЕЧАТЬ ЭТИКЕТКИ became usable, and the first label waited for it.
      if (!printersBegun.current && isObject(printerSettings) && hasActivePrinter(printerSettings)) {
        void bridge.invoke('print:prepare').catch((error) => console.error('[station] label drawing could not be prepared:', error));
      }
      const identity = await bridge.invoke('get-identity');
      const uuid = identity && typeof identity.station_uuid === 'string' && identity.station_uuid !== '' ? identity.station_uuid : null;
      const stationNumber = identity ? parseStationNumber(identity.station_number) : null;
      let demoFlag = false;
      try {
        demoFlag = Boolean((await bridge.invoke('demo:status'))?.isDemo);
      } catch {
        demoFlag = false;
      }
      let session: Operator | null = null;
      try {
        session = asOperator(await bridge.invoke('session:get'));
      } catch {
        session = null;
      }
      setStation({ stationNumber, stationUuid: uuid, identityPresent: uuid !== null, demoFlag, session });
      // A station that opens its screens at once has its printers warmed up and asked from here,
      // once per page; behind a login the screen asks them when it opens.
      const opensScreens = uuid === null || isDemoStation(demoFlag, uuid) || session !== null;
      if (!printersBegun.current && opensScreens && isObject(printerSettings)) pagePrinterStart.beginAtStart(bridge.invoke, printerSettings);
      printersBegun.current = true;
      const status = await bridge.invoke('get-server-status');
      if (typeof status === 'string' && status !== '') setServerStatus(status);
    } catch (error) {
      console.error('App: Failed to load station config/status', error);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    const bridge = desktopBridge();
    if (!bridge) {
      setLoading(false);
      return;
    }
    const offs = [
      bridge.on('sync-complete', (payload) => {
        if ((payload as { success?: unknown } | null)?.success === true) {
          showToast({ text: t('app.syncComplete'), kind: 'success' });
          void loadStation();
        }
      }),
      bridge.on('data-updated', () => void loadStation()),
      bridge.on('server-status-updated', (payload) => {
        const status = (payload as { status?: unknown } | null)?.status;
        if (typeof status === 'string' && status !== '') setServerStatus(status);
      }),
      bridge.on('session-changed', (payload) => {
        setStation((current) => ({ ...current, session: asOperator(payload) }));
        setContinuedWithout(false);
      }),
      bridge.on('discovery-event', (payload) => {
        const effect = discoveryEffect(payload);
        if (effect.kind === 'status') setServerStatus(effect.status);
      }),
    ];
    // Back after its event stream was lost: what the station holds now (its identity, session,
    // demonstration and server status) is read again; the screens read theirs.
    offs.push(bridge.stream((open) => open && void loadStation()));
    bridge.send('renderer-ready');
    workPage().start();
    void loadStation();
    return () => offs.forEach((off) => off());
    // The subscriptions live as long as the application; texts are read when a toast shows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loadStation, showToast]);

  // Taken over from another window: what that window did meanwhile is read again (the screens
  // load theirs as they open).
  useEffect(() => {
    const before = workedBefore.current;
    workedBefore.current = work.state;
    if (work.state === 'working' && before === 'elsewhere') void loadStation();
  }, [work.state, loadStation]);

  const gated = desktopBridge() !== undefined;
  if (loading || (gated && work.state === 'unknown')) {
    return <div className="flex h-full items-center justify-center bg-neutral-50 text-neutral-500 dark:bg-neutral-950">{t('app.loading')}</div>;
  }
  if (gated && work.state === 'elsewhere') {
    return (
      <ThemeProvider>
        <WorkElsewhere refused={work.refused} />
      </ThemeProvider>
    );
  }

  const demo = isDemoStation(station.demoFlag, station.stationUuid);
  if (station.identityPresent && !demo && !station.session && !continuedWithout) {
    return (
      <ThemeProvider>
        <OperatorSessionProvider demo={null}>
          <LoginScreen onContinueWithout={() => setContinuedWithout(true)} />
        </OperatorSessionProvider>
      </ThemeProvider>
    );
  }

  return (
    <ThemeProvider>
      <OperatorSessionProvider demo={demo ? demoOperator(station.stationUuid, t('operator.demoOperator')) : null}>
        <StationApplication serverStatus={serverStatus} stationNumber={station.stationNumber} />
        <Toast toast={toast} />
      </OperatorSessionProvider>
    </ThemeProvider>
  );
}

function StationApplication({ serverStatus, stationNumber }: { serverStatus: string; stationNumber: number | null }) {
  const { t } = useTexts();
  const session = useOperatorSession();
  const [activePage, setActivePage] = useState<PageId>('weighing');
  const [mounted, setMounted] = useState<Set<PageId>>(() => new Set<PageId>(['weighing']));
  const [collapsed, setCollapsed] = useState(false);
  const [blocked, setBlocked] = useState<{ lines: string[]; page: PageId | null } | null>(null);

  const select = (page: PageId) => {
    setActivePage(page);
    if (PAGES.find((entry) => entry.id === page)?.keepAlive) {
      setMounted((current) => (current.has(page) ? current : new Set(current).add(page)));
    }
  };

  const switchOperator = async () => {
    const reply = await session.logout();
    if (!reply.ok && reply.reason === 'open_entities') setBlocked({ lines: switchBlockedLines(reply, t), page: openBoxPage(reply) });
  };

  return (
    <div className="flex h-full text-neutral-900 dark:text-neutral-100">
      <Sidebar
        activePage={activePage}
        onSelect={select}
        collapsed={collapsed}
        onToggle={() => setCollapsed((value) => !value)}
        serverStatus={serverStatus}
        stationNumber={stationNumber}
        onExit={() => desktopBridge()?.send('quit-app')}
        onSwitchOperator={() => void switchOperator()}
      />
      <main className="relative min-w-0 flex-1 overflow-auto">
        {PAGES.map((page) => {
          const Page = page.component;
          if (page.keepAlive) {
            if (!mounted.has(page.id)) return null;
            return (
              <div key={page.id} className="h-full" hidden={page.id !== activePage} data-page={page.id}>
                <Suspense fallback={<div className="flex h-full items-center justify-center text-neutral-400">{t('app.loading')}</div>}>
                  <DialogsShown shown={page.id === activePage}>
                    <Page activePage={activePage} />
                  </DialogsShown>
                </Suspense>
              </div>
            );
          }
          if (page.id !== activePage) return null;
          return (
            <div key={page.id} className="h-full" data-page={page.id}>
              <Suspense fallback={null}>
                {page.id === 'settings' ? <Page onNavigate={select} /> : <Page />}
              </Suspense>
            </div>
          );
        })}
      </main>
      {blocked && (
        <Modal onBackdrop={() => setBlocked(null)} labelledBy="switch-blocked-title" className="w-full max-w-md p-6">
          <WarningTitle id="switch-blocked-title">{t('operator.switchBlockedTitle')}</WarningTitle>
          <ul className="mb-5 list-disc space-y-1 pl-5 text-neutral-700 dark:text-neutral-300">
            {blocked.lines.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
          {blocked.page && (
            <button
              type="button"
              data-testid="go-to-open-box"
              className="mb-2 h-12 w-full font-semibold"
              onClick={() => {
                select(blocked.page!);
                setBlocked(null);
              }}
            >
              {t('operator.goToScreen', { screen: t(`sidebar.${blocked.page}`) })}
            </button>
          )}
          <button type="button" className="h-12 w-full !bg-emerald-600 font-semibold text-white" onClick={() => setBlocked(null)}>
            {t('operator.switchBlockedClose')}
          </button>
        </Modal>
      )}
    </div>
  );
}
