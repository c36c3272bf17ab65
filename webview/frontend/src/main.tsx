// Entry module: installs the bridge and the page-wide error report, then renders the runtime
// check page (?diagnostics=true), the station application, or, for a page opened without its
// launch token, how to get one.

import '@fontsource/outfit/700.css';
import '@fontsource/outfit/900.css';
import './styles/index.css';
import { lazy, StrictMode, Suspense } from 'react';
import { createRoot } from 'react-dom/client';
import { installBridge } from './bridge/bridge';
import { installErrorReport } from './bridge/errorReport';
import { pageShell } from './bridge/pageShell';
import { tokenFromFragment } from './bridge/shellTransport';
import { applyTheme, readTheme } from './app/theme';

const App = lazy(() => import('./app/App').then((module) => ({ default: module.App })));
const RuntimeCheckPage = lazy(() => import('./pages/runtimeCheck/RuntimeCheckPage'));
const NoTokenNotice = lazy(() => import('./app/NoTokenNotice').then((module) => ({ default: module.NoTokenNotice })));

const { bridge } = pageShell();
installBridge(window, bridge);
installErrorReport(window, bridge);
applyTheme(readTheme());

const diagnostics = new URLSearchParams(window.location.search).get('diagnostics') === 'true';
const hasToken = tokenFromFragment(window.location.hash) !== null;
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Suspense fallback={null}>{diagnostics ? <RuntimeCheckPage /> : hasToken ? <App /> : <NoTokenNotice />}</Suspense>
  </StrictMode>,
);
