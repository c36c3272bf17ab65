// The bridge of this page, created once when the entry module runs and kept for the page's
// life; screens reach channels through `window.desktopBridge` and direct calls through here.

import { createBridge, type DesktopBridge, type PrintModuleLoader } from './bridge';
import { createDesktopCommands, type DesktopCommands } from './desktopCommands';
import { createPageTransport } from './shellTransport';

const loadPrintModule: PrintModuleLoader = (name) =>
  name === 'webviewPrintOrchestrator'
    ? import('../print/webviewPrintOrchestrator')
    : import('../print/webviewUiCompatibility');

interface PageShell {
  bridge: DesktopBridge;
  commands: DesktopCommands;
}

let shell: PageShell | undefined;

export function pageShell(): PageShell {
  if (!shell) {
    const transport = createPageTransport();
    shell = {
      bridge: createBridge(transport, loadPrintModule),
      commands: createDesktopCommands(transport),
    };
  }
  return shell;
}

/** Direct command calls of the page's bridge module. */
export function desktopCommands(): DesktopCommands {
  return pageShell().commands;
}

/** The installed bridge, or none when the page runs without one (tests of single modules). */
export function desktopBridge(): DesktopBridge | undefined {
  return (window as unknown as { desktopBridge?: DesktopBridge }).desktopBridge;
}
