// Warm-up of the configured role printers, one after the other, and the built-in test label.

import { isConfigured } from '../../shared/printerRoles';
import { isObject, type JsonObject } from '../../shared/json';
import { callWithPayload, type CommandCall } from './commandCall';

export type WarmupStatus = 'ready' | 'driver' | 'unreachable' | 'unconfigured';

const ROLE_KEYS: Readonly<Record<string, string>> = { pack: 'packPrinter', box: 'boxPrinter', pallet: 'palletPrinter' };

export async function warmupPrinters(call: CommandCall, options: unknown): Promise<{ ok: true; results: Record<string, WarmupStatus> }> {
  const requested = isObject(options) && Array.isArray(options.printerIds) ? options.printerIds.map(String) : ['pack', 'box', 'pallet'];
  const settingsReply = await call('desktop_get_printer_config', {});
  const settings = isObject(settingsReply) ? settingsReply : {};
  const results: Record<string, WarmupStatus> = {};
  for (const id of requested) {
    const entry = settings[Object.prototype.hasOwnProperty.call(ROLE_KEYS, id) ? ROLE_KEYS[id] : id];
    if (!isObject(entry) || !isConfigured(entry)) {
      results[id] = 'unconfigured';
      continue;
    }
    try {
      await callWithPayload(call, 'desktop_printer_warmup_raw', entry);
      results[id] = entry.connection === 'windows_driver' ? 'driver' : 'ready';
    } catch {
      results[id] = 'unreachable';
    }
  }
  return { ok: true, results };
}

export function testLabel(config: JsonObject): { labelDoc: JsonObject; data: JsonObject } {
  const line = (id: string, value: string, y: number, h: number, fontSize: number, bold = false) => ({
    id,
    type: 'text',
    text: value,
    x: 30,
    y,
    w: 340,
    h,
    fontSize,
    ...(bold ? { fontWeight: 'bold' } : {}),
  });
  return {
    labelDoc: {
      id: 'webview-test',
      name: 'Morvenkast test',
      widthMm: config.widthMm ?? 58,
      heightMm: config.heightMm ?? 40,
      canvas: { width: 400, height: 300, background: '#ffffff' },
      elements: [
        line('test-title', 'MORVENKAST TEST', 45, 48, 30, true),
        line('test-printer', String(config.name ?? 'Printer'), 115, 34, 18),
        line('test-protocol', `Protocol: ${String(config.protocol)}`, 165, 34, 18),
      ],
    },
    data: { batch_number: 'TEST' },
  };
}

export const TEST_PRINT_FAILED = 'Native printer pipeline reported a send failure';
