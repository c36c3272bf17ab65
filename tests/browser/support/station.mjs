// Starts the real morvenkast_webview headless on a temporary data folder and a chosen IPC token,
// and opens its page in Debian's Chromium through playwright-core.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '..', '..', '..');
export const buildDir = process.env.MORVENKAST_BUILD_DIR || join(root, 'build');
export const artifactsDir = join(here, '..', 'artifacts');

const READY_TIMEOUT_MS = 20_000;

/** `env`: extra environment of the station, e.g. a test setting such as the printers' hold. */
export async function startStation({ env = {} } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'morvenkast-browser-'));
  const token = randomBytes(16).toString('hex');
  let run = await launch(dataDir, token, env);
  const stopRun = async () => {
    const { child, exited } = run;
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    }
  };
  return {
    get baseUrl() {
      return run.baseUrl;
    },
    token,
    dataDir,
    get exited() {
      return run.exited;
    },
    pageUrl: (query = '') => `${run.baseUrl}${query}#token=${token}`,
    /** Everything the station printed so far. */
    get output() {
      return run.output();
    },
    /** The station stops cleanly (SIGTERM) and starts again on the same data, as after a shift's end. */
    async restart() {
      await stopRun();
      run = await launch(dataDir, token, env);
    },
    /** The station dies (SIGKILL) and starts again on the same data, as after a power cut. */
    async crashAndRestart() {
      run.child.kill('SIGKILL');
      await run.exited;
      run = await launch(dataDir, token, env);
    },
    async stop() {
      await stopRun();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** What a web-view station under test runs with: its own data, token and free ports. */
export function stationEnv(dataDir, token) {
  return {
    MORVENKAST_DATA_DIR: dataDir,
    MORVENKAST_IPC_TOKEN: token,
    MORVENKAST_UI_RUNTIME: 'webview',
    // Free ports and loopback-only discovery: stations under test never broadcast.
    MORVENKAST_INGRESS_PORT: '0',
    MORVENKAST_DISCOVERY_PORT: '0',
    MORVENKAST_DISCOVERY_TARGETS: 'none',
    XDG_DATA_HOME: join(dataDir, 'xdg'),
  };
}

async function launch(dataDir, token, env) {
  const child = spawn(join(buildDir, 'webview', 'morvenkast_webview'), [], {
    env: {
      ...process.env,
      MORVENKAST_WEBVIEW_HEADLESS: '1',
      ...stationEnv(dataDir, token),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const exited = new Promise((resolveExit) => child.once('exit', (code, signal) => resolveExit({ code, signal })));
  const baseUrl = await new Promise((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error(`station did not get ready:\n${output}`)), READY_TIMEOUT_MS);
    const onData = (chunk) => {
      output += chunk;
      const match = output.match(/webview shell listening on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) {
        clearTimeout(timer);
        resolveUrl(match[1]);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`station exited with ${code} before it was ready:\n${output}`));
    });
  });
  return { child, exited, baseUrl, output: () => output };
}

/**
 * Debian's headless shell of Chromium: the browser's engine without its user interface. The
 * whole browser, headless, still runs and draws its own window's interface in a renderer of its
 * own, about as much processor time as the station's page. The shell hints glyphs "medium" where
 * the whole browser and the station's own window take the desktop's font configuration (Debian's
 * is "slight"), and texts would then measure a few pixels apart: it is given the desktop's.
 */
const BROWSER_OPTIONS = {
  executablePath: '/usr/bin/chromium-headless-shell',
  headless: true,
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--font-render-hinting=slight',
  ],
};

export async function launchBrowser() {
  mkdirSync(artifactsDir, { recursive: true });
  return chromium.launch(BROWSER_OPTIONS);
}

/**
 * A browser as launchBrowser() starts it, with the id of its own process (`pid`), whose process
 * tree holds every connection its pages open: a test can find and cut them (connections.mjs).
 * `close()` ends it.
 */
export async function launchOwnBrowser() {
  mkdirSync(artifactsDir, { recursive: true });
  const server = await chromium.launchServer(BROWSER_OPTIONS);
  const browser = await chromium.connect(server.wsEndpoint());
  return {
    browser,
    pid: server.process().pid,
    async close() {
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

/**
 * Stills the CSS animations of every document the context loads (the status dot's pulse, the
 * spinners, the dialogs' zoom): headless Chromium draws each of their frames in software, a fifth
 * of a processor for every open station page, and no test looks at them moving. The pages
 * themselves are as they are.
 */
export const STILL_ANIMATIONS = `(() => {
  const still = () => {
    const style = document.createElement('style');
    style.textContent = '*, *::before, *::after { animation: none !important; }';
    document.documentElement.append(style);
  };
  if (document.documentElement) still();
  else document.addEventListener('readystatechange', still, { once: true });
})()`;

/** A fresh browser context (own local storage) whose pages have their animations stilled. */
export async function newStillContext(browser, options) {
  const context = await browser.newContext(options);
  await context.addInitScript(STILL_ANIMATIONS);
  return context;
}

/** A new page on `url`; `prepare(page)` runs before it loads (to follow or route its calls). */
export async function openPage(browser, url, { prepare } = {}) {
  const context = await newStillContext(browser, { viewport: { width: 1366, height: 860 } });
  const page = await context.newPage();
  if (prepare) await prepare(page);
  const consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  await page.goto(url);
  return { page, context, consoleErrors };
}

export async function screenshot(page, name) {
  await page.screenshot({ path: join(artifactsDir, `${name}.png`) });
}

/**
 * Starts one station and one browser for a test suite (stopped after it) and opens pages on the
 * station application, waiting until its sidebar is shown.
 */
export function stationSuite() {
  let station;
  let browser;
  before(async () => {
    station = await startStation();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await station?.stop();
  });
  return {
    get station() {
      return station;
    },
    get browser() {
      return browser;
    },
    async openStationPage() {
      const opened = await openPage(browser, station.pageUrl());
      await opened.page.locator('[data-tab-id="weighing"]').waitFor();
      return opened;
    },
  };
}
