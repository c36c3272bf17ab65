// Entry module: installs the bridge and the page-wide error report, then renders the runtime
// check page (?diagnostics=true), the station application, or, for a page opened without its
// launch token or with one the station no longer takes, how to get the current one.

import '@fontsource/outfit/700.css';
import '@fontsource/outfit/900.css';
import './styles/index.css';
import { lazy, StrictMode, Suspense, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { installBridge } from './bridge/bridge';
import { installErrorReport } from './bridge/errorReport';
import { pageShell } from './bridge/pageShell';
import { tokenFromFragment } from './bridge/shellTransport';
import { applyTheme, readTheme } from './app/theme';
import { checkLaunchToken, type LaunchTokenCheck } from './app/launchToken';

const App = lazy(() => import('./app/App').then((module) => ({ default: module.App })));
const RuntimeCheckPage = lazy(() => import('./pages/runtimeCheck/RuntimeCheckPage'));
const NoTokenNotice = lazy(() => import('./app/NoTokenNotice').then((module) => ({ default: module.NoTokenNotice })));

const { bridge } = pageShell();
installBridge(window, bridge);
installErrorReport(window, bridge);
applyTheme(readTheme());

const diagnostics = new URLSearchParams(window.location.search).get('diagnostics') === 'true';
const token = tokenFromFragment(window.location.hash);
// Asked while the station's modules load, so a page whose token is taken waits for neither. A
// page without a token is not asked about: it cannot be taken.
const tokenCheck: Promise<LaunchTokenCheck> | null =
  diagnostics || !token ? null : checkLaunchToken(token, window.fetch.bind(window));
if (tokenCheck) void import('./app/App');

function Station() {
  const [check, setCheck] = useState<LaunchTokenCheck | null>(null);
  useEffect(() => {
    let live = true;
    void tokenCheck?.then((result) => live && setCheck(result));
    return () => {
      live = false;
    };
  }, []);
  if (!token) return <NoTokenNotice />;
  if (!check) return null;
  if (!check.taken) return <NoTokenNotice stale language={check.language} />;
  return <App />;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Suspense fallback={null}>{diagnostics ? <RuntimeCheckPage /> : <Station />}</Suspense>
  </StrictMode>,
);
