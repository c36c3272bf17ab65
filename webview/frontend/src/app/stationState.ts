// Rules of the app shell's station state that do not depend on the page.

/** The decimal integer at the start of `station_number`, or null when there is none. */
export function parseStationNumber(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  const parsed = Number.parseInt(String(value).trim(), 10);
  return Number.isFinite(parsed) ? parsed : null;
}

/** Two digits with a leading zero, "--" without a number. */
export function formatStationNumber(value: number | null): string {
  return value === null ? '--' : String(value).padStart(2, '0');
}

export function isDemoStation(demoFlag: boolean, stationUuid: string | null): boolean {
  return demoFlag || (stationUuid ?? '').startsWith('demo-');
}

export type DiscoveryEffect = { kind: 'status'; status: string } | { kind: 'ignore' };

/**
 * What a "discovery-event" does to the server status: the station's own status, when the event
 * carries it. A server's announcement alone is a datagram any host of the network may send: it
 * says nothing of whether the station reaches its server, which the station itself tells.
 */
export function discoveryEffect(payload: unknown): DiscoveryEffect {
  if (!payload || typeof payload !== 'object') return { kind: 'ignore' };
  const event = payload as { status?: unknown; type?: unknown };
  if (typeof event.status === 'string' && event.status !== '') {
    return { kind: 'status', status: event.status };
  }
  return { kind: 'ignore' };
}

export const TOAST_MS = 3_000;
