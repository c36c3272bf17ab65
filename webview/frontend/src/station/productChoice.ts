// Which product a station screen shows after its catalogue was read.

import type { StationProduct } from './stationTypes';

/**
 * The product after a catalogue load. A product already shown stays, refreshed in place when its
 * row changed; otherwise the remembered one is chosen, else the first, and remembered from now
 * on. Null: nothing changes.
 */
export function productAfterLoad(
  rows: StationProduct[],
  current: StationProduct | null,
  storedId: () => string | null,
): { product: StationProduct; remember: boolean } | null {
  if (current) {
    const fresh = rows.find((row) => row.id === current.id);
    return fresh && JSON.stringify(fresh) !== JSON.stringify(current) ? { product: fresh, remember: false } : null;
  }
  const stored = storedId();
  const chosen = rows.find((row) => String(row.id) === stored) ?? rows[0];
  return chosen ? { product: chosen, remember: true } : null;
}
