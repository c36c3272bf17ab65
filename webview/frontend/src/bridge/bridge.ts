// The one object through which screens reach the back end: `window.desktopBridge`. It maps
// channel names to commands, hands the print channels to lazily loaded front-end modules, and
// passes replies and errors through untouched (no cache, no queue, no retry).

import {
  INVOKE_CHANNELS,
  MODULE_CHANNELS,
  SEND_CHANNELS,
  WARMUP_BG_CHANNEL,
  WARMUP_BG_REPLY,
  commandArgs,
  sendWaitingText,
  waitingForBackendText,
  type ModuleChannel,
  type PrintModuleName,
} from './channels';
import type { ChannelArgs, ChannelReply, InvokeChannel } from './channelMap';
import type { ShellTransport } from './shellTransport';

export interface DesktopBridge {
  readonly runtime: 'webview';
  send(channel: string, payload?: unknown): void;
  /**
   * Follows `event`; `listening`, when given, is told once the page receives it, so that what
   * happened before can be asked for without a gap.
   */
  on(event: string, handler: (payload: unknown) => void, listening?: () => void): () => void;
  /**
   * Follows the page's event stream: `true` every time it opens again after it was lost (the
   * events sent meanwhile never reached the page), `false` when it is lost. Answers the function
   * that stops following.
   */
  stream(listener: (open: boolean) => void): () => void;
  /** A known channel, with its argument and reply types from the channel map. */
  invoke<C extends InvokeChannel>(channel: C, ...args: ChannelArgs<C>): Promise<ChannelReply<C>>;
  /**
   * Any other name: the bridge is reached by every script of the page, and refuses it at run
   * time. A known name never falls through to here, so a wrong argument is a type error.
   */
  invoke<S extends string>(channel: S extends InvokeChannel ? never : S, payload?: unknown): Promise<unknown>;
}

/** The bridge's call without the channel map, for a wrapper that forwards whatever it is given. */
export function untypedInvoke(bridge: DesktopBridge): (channel: string, payload?: unknown) => Promise<unknown> {
  return bridge.invoke as (channel: string, payload?: unknown) => Promise<unknown>;
}

export type PrintModuleLoader = (name: PrintModuleName) => Promise<Record<string, unknown>>;

export interface BridgeConsole {
  error(...args: unknown[]): void;
  warn(...args: unknown[]): void;
}

export function createBridge(
  transport: ShellTransport,
  loadPrintModule: PrintModuleLoader,
  log: BridgeConsole = console,
): DesktopBridge {
  const modules = new Map<PrintModuleName, Promise<Record<string, unknown>>>();
  const loadOnce = (name: PrintModuleName) => {
    let loading = modules.get(name);
    if (!loading) {
      loading = loadPrintModule(name);
      // A failed load may succeed later (for example after a reload of the chunk).
      loading.catch(() => modules.delete(name));
      modules.set(name, loading);
    }
    return loading;
  };

  const invoke = async (channel: string, payload?: unknown): Promise<unknown> => {
    if (Object.prototype.hasOwnProperty.call(MODULE_CHANNELS, channel)) {
      const entry = MODULE_CHANNELS[channel as ModuleChannel];
      const module = await loadOnce(entry.module);
      const served = module[entry.exportName];
      if (typeof served !== 'function') {
        throw new Error(`front-end module ${entry.module} has no ${entry.exportName}`);
      }
      return served(payload);
    }
    if (channel === WARMUP_BG_CHANNEL) return { ...WARMUP_BG_REPLY };
    const command = Object.prototype.hasOwnProperty.call(INVOKE_CHANNELS, channel)
      ? INVOKE_CHANNELS[channel]
      : undefined;
    if (!command) throw new Error(waitingForBackendText(channel));
    return transport.call(command, commandArgs(payload, payload !== undefined));
  };

  const send = (channel: string, payload?: unknown): void => {
    const entry = Object.prototype.hasOwnProperty.call(SEND_CHANNELS, channel)
      ? SEND_CHANNELS[channel]
      : undefined;
    if (!entry) {
      log.warn(sendWaitingText(channel));
      return;
    }
    try {
      transport
        .call(entry.command, commandArgs(payload, entry.withPayload))
        .catch((error) => log.error(`[WebviewBridge] ${channel}:`, error));
    } catch (error) {
      log.error(`[WebviewBridge] ${channel}:`, error);
    }
  };

  const on = (event: string, handler: (payload: unknown) => void, listening?: () => void): (() => void) => {
    let cancelled = false;
    let remove: (() => void) | null = null;
    transport
      .listen(event, (payload) => {
        if (!cancelled) handler(payload);
      })
      .then(
        (unlisten) => {
          if (cancelled) {
            unlisten();
            return;
          }
          remove = unlisten;
          listening?.();
        },
        (error) => log.error(`[WebviewBridge] listen ${event}:`, error),
      );
    return () => {
      if (cancelled) return;
      cancelled = true;
      remove?.();
    };
  };

  const stream = (listener: (open: boolean) => void): (() => void) => transport.stream(listener);

  return Object.freeze({ runtime: 'webview' as const, send, on, stream, invoke: invoke as DesktopBridge['invoke'] });
}

/** Installs the bridge so that no later script can replace or remove it. */
export function installBridge(target: object, bridge: DesktopBridge): void {
  Object.defineProperty(target, 'desktopBridge', {
    value: bridge,
    enumerable: true,
    writable: false,
    configurable: false,
  });
}
