import { describe, expect, it, vi } from 'vitest';
import { createBridge, installBridge } from '../src/bridge/bridge';
import { EVENT_NAMES, INVOKE_CHANNELS, SEND_CHANNELS } from '../src/bridge/channels';
import { createDesktopCommands } from '../src/bridge/desktopCommands';
import type { ShellTransport } from '../src/bridge/shellTransport';

function fakeTransport() {
  const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  const replies = new Map<string, () => Promise<unknown>>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let releaseRegistration: (() => void) | null = null;
  let holdRegistrations = false;
  const transport: ShellTransport = {
    call(command, args) {
      calls.push({ command, args });
      return replies.get(command)?.() ?? Promise.resolve(null);
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      const remove = () => set!.delete(handler);
      if (!holdRegistrations) return Promise.resolve(remove);
      return new Promise((resolve) => {
        releaseRegistration = () => resolve(remove);
      });
    },
    stream: () => () => {},
    going() {},
  };
  return {
    transport,
    calls,
    replies,
    emit: (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h(payload)),
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    hold: () => (holdRegistrations = true),
    release: () => releaseRegistration?.(),
  };
}

const quietConsole = () => ({ error: vi.fn(), warn: vi.fn() });
const noModules = () => Promise.reject(new Error('no print modules in this test'));

describe('channel tables', () => {
  it('map 63 invoke channels, 10 send channels and 19 events to desktop commands', () => {
    expect(Object.keys(INVOKE_CHANNELS)).toHaveLength(63);
    expect(Object.keys(SEND_CHANNELS)).toHaveLength(10);
    expect(EVENT_NAMES).toHaveLength(19);
    const commands = [...Object.values(INVOKE_CHANNELS), ...Object.values(SEND_CHANNELS).map((s) => s.command)];
    for (const command of commands) expect(command).toMatch(/^desktop_[a-z_]+$/);
    expect(new Set(Object.values(INVOKE_CHANNELS)).size).toBe(63);
  });
});

describe('invoke', () => {
  it('wraps the payload, including 0 and an empty text, and sends {} without one', async () => {
    const fake = fakeTransport();
    const bridge = createBridge(fake.transport, noModules, quietConsole());
    await bridge.invoke('get-identity');
    await bridge.invoke('get-products', '');
    await bridge.invoke('delete-pack', 0);
    await bridge.invoke('session:set', { uuid: 'u1', pin: '' });
    expect(fake.calls).toEqual([
      { command: 'desktop_get_identity', args: {} },
      { command: 'desktop_get_products', args: { payload: '' } },
      { command: 'desktop_delete_pack', args: { payload: 0 } },
      { command: 'desktop_session_set', args: { payload: { uuid: 'u1', pin: '' } } },
    ]);
  });

  it('passes replies and the command error text through unchanged', async () => {
    const fake = fakeTransport();
    fake.replies.set('desktop_demo_status', () => Promise.resolve({ isDemo: true }));
    fake.replies.set('desktop_delete_box', () => Promise.reject(new Error('failed to begin delete-box transaction: busy')));
    const bridge = createBridge(fake.transport, noModules, quietConsole());
    await expect(bridge.invoke('demo:status')).resolves.toEqual({ isDemo: true });
    await expect(bridge.invoke('delete-box', 3)).rejects.toThrow('failed to begin delete-box transaction: busy');
  });

  it('answers printer:warmup-bg itself and refuses unknown and send-only channels without a call', async () => {
    const fake = fakeTransport();
    const bridge = createBridge(fake.transport, noModules, quietConsole());
    await expect(bridge.invoke('printer:warmup-bg', { any: 1 })).resolves.toEqual({
      ok: true,
      skipped: 'Backend generator renders static content inline',
    });
    await expect(bridge.invoke('no-such-channel')).rejects.toThrow(
      "Desktop command 'no-such-channel' is waiting for its Backend backend.",
    );
    await expect(bridge.invoke('quit-app')).rejects.toThrow(
      "Desktop command 'quit-app' is waiting for its Backend backend.",
    );
    expect(fake.calls).toEqual([]);
  });

  it('loads a print module once and hands it the payload unchanged', async () => {
    const fake = fakeTransport();
    const testPrint = vi.fn(async (payload: unknown) => ({ success: true, payload }));
    const detect = vi.fn(async () => ({ detected: false }));
    const loader = vi.fn(async () => ({ testWebviewPrinter: testPrint, detectWebviewPrinterCapabilities: detect }));
    const bridge = createBridge(fake.transport, loader, quietConsole());
    await expect(bridge.invoke('test-print', { id: 'p' })).resolves.toEqual({ success: true, payload: { id: 'p' } });
    await bridge.invoke('detect-printer-capabilities', { id: 'p' });
    expect(loader).toHaveBeenCalledTimes(1);
    expect(loader).toHaveBeenCalledWith('webviewUiCompatibility');
    expect(fake.calls).toEqual([]);
  });
});

describe('send', () => {
  it('calls known channels, logs their failures, and warns once for unknown ones', async () => {
    const fake = fakeTransport();
    fake.replies.set('desktop_quit_app', () => Promise.reject(new Error('failed to start shutdown worker: x')));
    const log = quietConsole();
    const bridge = createBridge(fake.transport, noModules, log);
    bridge.send('log-to-main', { level: 'INFO', message: 'm' });
    bridge.send('renderer-ready', { ignored: true });
    bridge.send('quit-app');
    bridge.send('get-identity');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(fake.calls).toEqual([
      { command: 'desktop_log', args: { payload: { level: 'INFO', message: 'm' } } },
      { command: 'desktop_renderer_ready', args: {} },
      { command: 'desktop_quit_app', args: {} },
    ]);
    expect(log.warn).toHaveBeenCalledTimes(1);
    expect(log.warn).toHaveBeenCalledWith("[WebviewBridge] send channel 'get-identity' is waiting for its Backend backend.");
    expect(log.error).toHaveBeenCalledWith('[WebviewBridge] quit-app:', expect.any(Error));
  });
});

describe('on', () => {
  it('hands the handler the payload alone and stops after unsubscribe', async () => {
    const fake = fakeTransport();
    const bridge = createBridge(fake.transport, noModules, quietConsole());
    const handler = vi.fn();
    const off = bridge.on('session-changed', handler);
    await Promise.resolve();
    fake.emit('session-changed', { uuid: 'u', full_name: 'Anna', short_code: '01' });
    off();
    fake.emit('session-changed', null);
    expect(handler.mock.calls).toEqual([[{ uuid: 'u', full_name: 'Anna', short_code: '01' }]]);
    expect(fake.listenerCount('session-changed')).toBe(0);
  });

  it('removes a listener whose unsubscribe came before the registration completed', async () => {
    const fake = fakeTransport();
    fake.hold();
    const bridge = createBridge(fake.transport, noModules, quietConsole());
    const handler = vi.fn();
    const off = bridge.on('data-updated', handler);
    off();
    fake.emit('data-updated', null);
    fake.release();
    await Promise.resolve();
    await Promise.resolve();
    fake.emit('data-updated', null);
    expect(handler).not.toHaveBeenCalled();
    expect(fake.listenerCount('data-updated')).toBe(0);
  });

  it('tells the listener once the page receives the event, and not after an early unsubscribe', async () => {
    const fake = fakeTransport();
    fake.hold();
    const bridge = createBridge(fake.transport, noModules, quietConsole());
    const listening = vi.fn();
    bridge.on('scale-reading', () => {}, listening);
    await Promise.resolve();
    expect(listening).not.toHaveBeenCalled();
    fake.release();
    await Promise.resolve();
    await Promise.resolve();
    expect(listening).toHaveBeenCalledTimes(1);

    const early = vi.fn();
    bridge.on('scale-status', () => {}, early)();
    fake.release();
    await Promise.resolve();
    await Promise.resolve();
    expect(early).not.toHaveBeenCalled();
  });

  it('logs a failed registration', async () => {
    const log = quietConsole();
    const transport: ShellTransport = {
      call: () => Promise.resolve(null),
      listen: () => Promise.reject(new Error('event stream of the desktop shell failed')),
      stream: () => () => {},
      going() {},
    };
    createBridge(transport, noModules, log).on('scale-reading', () => {});
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(log.error).toHaveBeenCalledWith('[WebviewBridge] listen scale-reading:', expect.any(Error));
  });
});

describe('installed bridge', () => {
  it('cannot be replaced or removed by a later script', () => {
    const target: Record<string, unknown> = {};
    const bridge = createBridge(fakeTransport().transport, noModules, quietConsole());
    installBridge(target, bridge);
    expect(() => {
      'use strict';
      target.desktopBridge = { runtime: 'fake' };
    }).toThrow(TypeError);
    expect(() => delete target.desktopBridge).toThrow(TypeError);
    expect(target.desktopBridge).toBe(bridge);
    expect(Object.keys(target)).toEqual(['desktopBridge']);
    expect(bridge.runtime).toBe('webview');
  });
});

describe('direct commands', () => {
  it('send their arguments under payload and the durable list defaults to 50', async () => {
    const fake = fakeTransport();
    const commands = createDesktopCommands(fake.transport);
    await commands.printerDurableSummary();
    await commands.printerDurableJobs();
    await commands.printerDurableJobs({ limit: 200 });
    await commands.printerRetryDurable('0f0e');
    await commands.printerExportDiagnostic({ schemaVersion: 1 }, 'json');
    expect(fake.calls).toEqual([
      { command: 'desktop_printer_durable_summary', args: {} },
      { command: 'desktop_printer_durable_jobs', args: { payload: { limit: 50 } } },
      { command: 'desktop_printer_durable_jobs', args: { payload: { limit: 200 } } },
      { command: 'desktop_printer_retry_durable', args: { payload: { jobId: '0f0e' } } },
      { command: 'desktop_printer_export_diagnostic', args: { payload: { report: { schemaVersion: 1 }, format: 'json' } } },
    ]);
  });
});
