// The real morvenkast_webview with its own Qt WebEngine window on a private Xvfb display, read
// through the engine's remote debugging port (the Chrome DevTools Protocol over a websocket):
// what the station's operators see is what this engine draws, not what a newer browser does.
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { accessSync, constants, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import WebSocket from 'ws';
import { buildDir, stationEnv } from './station.mjs';
import { holdPort, waitUntil } from './peers.mjs';

const START_TIMEOUT_MS = 60_000;
// The station's page as the window opens it, on the port the station bound.
const STATION_PAGE = /^http:\/\/127\.0\.0\.1:(\d+)\//;

function onPath(program) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    try {
      accessSync(join(dir, program), constants.X_OK);
      return true;
    } catch {
      // not in this folder
    }
  }
  return false;
}

function stopChild(child, exited) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  child.kill('SIGTERM');
  return Promise.race([exited, new Promise((r) => setTimeout(r, 8000))]).then(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  });
}

/**
 * An X server of its own; its display number comes back through -displayfd. Two servers
 * starting at once can choose the same free number, and the later one then ends with "server
 * already running": it tries again, as the other one holds that number by now.
 */
async function startXvfb(width, height) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startXvfbOnce(width, height);
    } catch (error) {
      if (attempt >= 5 || !/already (running|active)/.test(String(error))) throw error;
    }
  }
}

async function startXvfbOnce(width, height) {
  // The display takes the station's clients alone: without a cookie any program on the
  // machine could open windows on it or set its root window's properties (the accessibility
  // bus's address among them) while the walk reads it.
  const authDir = mkdtempSync(join(tmpdir(), 'morvenkast-xauth-'));
  const serverAuth = join(authDir, 'server.auth');
  const clientAuth = join(authDir, 'client.auth');
  const cookie = randomBytes(16).toString('hex');
  writeFileSync(serverAuth, '', { mode: 0o600 });
  writeFileSync(clientAuth, '', { mode: 0o600 });
  // The server reads every cookie of its file, whatever display an entry names.
  execFileSync('xauth', ['-q', '-f', serverAuth, 'add', ':0', 'MIT-MAGIC-COOKIE-1', cookie]);
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-auth', serverAuth], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  const display = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    child.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}:\n${errors}`)));
  }).catch((error) => {
    rmSync(authDir, { recursive: true, force: true });
    throw error;
  });
  execFileSync('xauth', ['-q', '-f', clientAuth, 'add', display, 'MIT-MAGIC-COOKIE-1', cookie]);
  const stop = async () => {
    await stopChild(child, exited);
    rmSync(authDir, { recursive: true, force: true });
  };
  return { display, authority: clientAuth, stop };
}

/** A minimal DevTools client on one page target: commands, and the events it reports. */
class DevToolsPage {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.id !== undefined) {
        const waiter = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) waiter?.reject(new Error(`${waiter.method}: ${message.error.message}`));
        else waiter?.resolve(message.result);
      } else {
        for (const listener of this.listeners) listener(message.method, message.params);
      }
    });
    socket.on('close', () => {
      for (const waiter of this.pending.values()) waiter.reject(new Error(`${waiter.method}: the engine closed the connection`));
      this.pending.clear();
    });
  }

  static async connect(url) {
    const socket = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    return new DevToolsPage(socket);
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  on(listener) {
    this.listeners.push(listener);
  }

  /** Runs `fn(arg)` in the page and answers its (awaited, JSON) value; a throw rejects. */
  async evaluate(fn, arg) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression: `(${fn})(${JSON.stringify(arg ?? null)})`,
      awaitPromise: true,
      returnByValue: true,
    });
    if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  close() {
    this.socket.close();
  }
}

/**
 * Starts the station in its window on a fresh data folder. Answers `{ skip }` with the reason
 * where this machine cannot show the window (no Xvfb, a program built without Qt WebEngine).
 */
export async function startWindowStation({ env = {}, width = 1366, height = 860 } = {}) {
  if (!onPath('Xvfb')) return { skip: 'Xvfb is not installed: the station window cannot be shown' };
  if (!onPath('xauth')) return { skip: 'xauth is not installed: the station window cannot have a display of its own' };
  const xvfb = await startXvfb(width, height);
  const dataDir = mkdtempSync(join(tmpdir(), 'morvenkast-window-'));
  const token = randomBytes(16).toString('hex');
  // The station binds a free port of its own for its page and opens the window on it: the
  // engine's list of pages says which. The engine takes no port 0 for its debugging server, so
  // that port is held for it until the station has stopped (the engine binds it beside the
  // holder); one found free and let go could be another station's before this one binds it.
  const debug = await holdPort();
  const debugPort = debug.port;
  // The window draws in software, as on a panel without a graphics processor: Xvfb's only
  // OpenGL is Mesa's software one, through which each frame of the window took most of a
  // processor. The engine lays out and styles the page alike either way, which is what the walk
  // reads.
  const chromiumFlags = [process.env.QTWEBENGINE_CHROMIUM_FLAGS, '--disable-gpu'].filter(Boolean).join(' ');
  const childEnv = {
    ...process.env,
    DISPLAY: xvfb.display,
    XAUTHORITY: xvfb.authority,
    QT_QUICK_BACKEND: 'software',
    QTWEBENGINE_CHROMIUM_FLAGS: chromiumFlags,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
    XDG_RUNTIME_DIR: join(dataDir, 'runtime'),
    ...stationEnv(dataDir, token),
    ...env,
  };
  if (!('MORVENKAST_IPC_PORT' in env)) delete childEnv.MORVENKAST_IPC_PORT;
  delete childEnv.MORVENKAST_WEBVIEW_HEADLESS;
  const child = spawn(join(buildDir, 'webview', 'morvenkast_webview'), [], { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const stop = async () => {
    await stopChild(child, exited);
    await debug.release();
    await xvfb.stop();
    rmSync(dataDir, { recursive: true, force: true });
  };

  // Ready once the engine lists the station's page; a program without the window says where
  // it listens instead.
  let target;
  try {
    target = await waitUntil(
      async () => {
        if (/webview shell listening on/.test(output)) return { headless: true };
        if (child.exitCode !== null) throw new Error(`the station exited with ${child.exitCode}:\n${output}`);
        try {
          const list = await (await fetch(`http://127.0.0.1:${debugPort}/json/list`)).json();
          return list.find((entry) => entry.type === 'page' && STATION_PAGE.test(entry.url));
        } catch {
          return undefined;
        }
      },
      'the station window and its page',
      START_TIMEOUT_MS,
    );
  } catch (error) {
    await stop();
    throw error;
  }
  if (target.headless) {
    await stop();
    return { skip: 'morvenkast_webview was built without Qt WebEngine: it has no window to show' };
  }
  const page = await DevToolsPage.connect(target.webSocketDebuggerUrl);
  const ipcPort = Number(STATION_PAGE.exec(target.url)[1]);
  return {
    page,
    pid: child.pid,
    station: { baseUrl: `http://127.0.0.1:${ipcPort}/`, token, dataDir, pageUrl: (query = '') => `http://127.0.0.1:${ipcPort}/${query}#token=${token}` },
    get output() {
      return output;
    },
    async stop() {
      page.close();
      await stop();
    },
  };
}
