// Entry module: installs the bridge and the page-wide error report, then renders the runtime
// check page (?diagnostics=true) or the station application.

import '@fontsource/outfit/700.css';
import '@fontsource/outfit/900.css';
import './styles/index.css';
import { lazy, StrictMode, Suspense } from 'react';
import { createRoot } from 'react-dom/client';
import { installBridge } from './bridge/bridge';
import { installErrorReport } from './bridge/errorReport';
import { pageShell } from './bridge/pageShell';
import { applyTheme, readTheme } from './app/theme';

const App = lazy(() => import('./app/App').then((module) => ({ default: module.App })));
const RuntimeCheckPage = lazy(() => import('./pages/runtimeCheck/RuntimeCheckPage'));

const { bridge } = pageShell();
installBridge(window, bridge);
installErrorReport(window, bridge);
applyTheme(readTheme());

const diagnostics = new URLSearchParams(window.location.search).get('diagnostics') === 'true';
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Suspense fallback={null}>{diagnostics ? <RuntimeCheckPage /> : <App />}</Suspense>
  </StrictMode>,
);
