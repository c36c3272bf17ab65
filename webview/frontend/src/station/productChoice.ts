// Which product a station screen shows after its catalogue was read.

import type { StationProduct } from './stationTypes';

/**
 * The product after a catalogue load. A product already shown stays, refreshed in place when its
 * row changed; otherwise the product the operator last chose on this screen (`chosenId`, kept by
 * the back end across restarts and reloads) when the catalogue still lists it. Never another:
 * a screen without a choice has none until the operator chooses. Null: nothing changes.
 */
export function productAfterLoad(rows: StationProduct[], current: StationProduct | null, chosenId: number | string | null): StationProduct | null {
  if (current) {
    const fresh = rows.find((row) => row.id === current.id);
    return fresh && JSON.stringify(fresh) !== JSON.stringify(current) ? fresh : null;
  }
  if (chosenId === null) return null;
  return rows.find((row) => String(row.id) === String(chosenId)) ?? null;
}
