// The bridge of this page, created once when the entry module runs and kept for the page's
// life; screens reach channels through `window.desktopBridge` and direct calls through here.

import { createBridge, type DesktopBridge, type PrintModuleLoader } from './bridge';
import { createDesktopCommands, type DesktopCommands } from './desktopCommands';
import { createPageTransport, type ShellTransport } from './shellTransport';
import { createWorkPage, newVisitId, pageIdentity, type WorkPage } from './workPage';

const loadPrintModule: PrintModuleLoader = (name) =>
  name === 'webviewPrintOrchestrator'
    ? import('../print/webviewPrintOrchestrator')
    : import('../print/webviewUiCompatibility');

interface PageShell {
  bridge: DesktopBridge;
  commands: DesktopCommands;
  work: WorkPage;
}

function sessionStore(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

let shell: PageShell | undefined;

export function pageShell(): PageShell {
  if (!shell) {
    // The transport tells the work of its refusals; the work claims through the transport.
    const work: WorkPage = createWorkPage(pageIdentity(sessionStore(), window), () => transport);
    const transport: ShellTransport = createPageTransport(work.pageId, newVisitId(), () => work.refusedHere());
    // A page closed or reloaded says so as it goes: the station hands its work on only then, or
    // once it has been away far longer than a lost connection takes to come back.
    window.addEventListener('pagehide', () => transport.going());
    shell = {
      bridge: createBridge(transport, loadPrintModule),
      commands: createDesktopCommands(transport),
      work,
    };
  }
  return shell;
}

/** Direct command calls of the page's bridge module. */
export function desktopCommands(): DesktopCommands {
  return pageShell().commands;
}

/** Which page works the station: this one, or another that it watches. */
export function workPage(): WorkPage {
  return pageShell().work;
}

/** The installed bridge, or none when the page runs without one (tests of single modules). */
export function desktopBridge(): DesktopBridge | undefined {
  return (window as unknown as { desktopBridge?: DesktopBridge }).desktopBridge;
}
