// A quick check of what a configured printer is: its language from the configuration, its
// resolution class, its endpoint, and whether it answers a status query.

import { isObject, type JsonObject } from '../../shared/json';
import { callWithPayload, type CommandCall } from './commandCall';

/** The generator profile recommended for each label language. */
export const RECOMMENDED_PROFILES: Readonly<Record<string, string>> = {
  zpl: 'generic-zpl-safe',
  tspl: 'generic-tspl-safe',
  epl: 'generic-epl-raster',
  cpcl: 'generic-cpcl-raster',
  dpl: 'generic-dpl-raster',
  sbpl: 'generic-sbpl-raster',
};
const CACHE_MS = 15 * 60 * 1000;
const FAILED_CACHE_MS = 30_000;

const text = (value: unknown, fallback = '') => (value === undefined || value === null || value === '' ? fallback : String(value));

export function detectedProtocol(config: JsonObject): string | null {
  const protocol = text(config.protocol).toLowerCase();
  if (protocol === 'image') return 'zpl';
  return Object.prototype.hasOwnProperty.call(RECOMMENDED_PROFILES, protocol) ? protocol : null;
}

export function resolutionClass(dpi: unknown): number {
  const value = Number(dpi ?? 203);
  const configured = Number.isFinite(value) ? value : 203;
  if (configured >= 450) return 600;
  if (configured >= 250) return 300;
  return 203;
}

export function endpointKey(config: JsonObject): string {
  if (config.connection === 'tcp') return `tcp:${text(config.ip).toLowerCase()}:${text(config.port, '9100')}`;
  if (config.connection === 'serial') return `serial:${text(config.serialPort).toUpperCase()}:${text(config.baudRate, '9600')}`;
  return `spooler:${text(config.driverName, '<default>').toLowerCase()}`;
}

export async function detectPrinterCapabilities(call: CommandCall, config: unknown, now: () => number = Date.now): Promise<JsonObject> {
  if (!isObject(config)) throw new Error('printer config must be an object');
  const detectedAt = now();
  const protocol = detectedProtocol(config);
  const dpi = resolutionClass(config.dpi);
  const key = endpointKey(config);
  const connection = text(config.connection);
  const base = { detected: protocol !== null, cached: false, source: protocol ? 'probe' : 'unavailable', dpi, dotsPerMm: dpi / 25.4, detectedAt };
  const detectedKeys = protocol ? { protocol, recommendedProfileId: RECOMMENDED_PROFILES[protocol], endpointKey: key } : {};
  try {
    const reply = await callWithPayload(call, 'desktop_printer_query_status', config);
    const status = isObject(reply) ? reply : {};
    const bidirectional = status.supportsBidirectionalStatus === true;
    return {
      ...base,
      ...detectedKeys,
      confidence: protocol ? (bidirectional ? 'high' : 'medium') : 'none',
      status: status.status === 'reachable' ? 'ready' : status.status,
      statusDetails: Array.isArray(status.details) ? status.details : [],
      supportsBidirectionalStatus: bidirectional,
      // Whether its answers can confirm a label, as the back end found asking as behind one.
      statusAnswers: typeof status.statusAnswers === 'string' ? status.statusAnswers : null,
      // The hold the station's table gives the printer's state ("ribbon_out", …), or null.
      held: typeof status.held === 'string' ? status.held : null,
      evidence: [`transport:${connection}`, `configured-protocol:${text(config.protocol)}`, `status-response-bytes:${Number(status.responseBytes ?? 0)}`],
      expiresAt: detectedAt + CACHE_MS,
    };
  } catch (error) {
    return {
      ...base,
      ...detectedKeys,
      endpointKey: key,
      confidence: protocol ? 'medium' : 'none',
      status: 'error',
      statusDetails: [error instanceof Error ? error.message : String(error)],
      supportsBidirectionalStatus: false,
      evidence: [`transport:${connection}`, 'probe-failed'],
      expiresAt: detectedAt + FAILED_CACHE_MS,
    };
  }
}
