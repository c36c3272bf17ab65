// An item's label drawn again from its record, as the automatic road would have drawn it: its
// product's label document, the item's stored values, the printer of its role as the settings
// name it now. The owed list prints from it, and so does Повтор of a label whose stored bytes
// suit no printer it may go to now (its printer speaks another language, or the station keeps
// them no more).

import { loadProductLabels } from './productLabels';
import type { StationProduct, StationSnapshot, JsonObject } from './stationTypes';
import { isBoxRow, owedLabelPrint, storedMarkingDate, type UnlabelledPack } from './unlabelledPacks';
import type { Station } from './useStation';

/** The product of an owed label: one of the screen's, else any the station lists (another screen's). */
async function productOf(s: Station, id: number): Promise<StationProduct | null> {
  const shown = s.products.find((p) => Number(p.id) === id);
  if (shown) return shown;
  for (const channel of ['get-products', 'get-fixed-weight-products'] as const) {
    const list = await s.invoke(channel, '').catch(() => null);
    const found = Array.isArray(list) ? (list as StationProduct[]).find((p) => Number(p.id) === id) : undefined;
    if (found) return found;
  }
  return null;
}

/** The role whose printer prints the item's label. */
export const roleOf = (row: UnlabelledPack) => (isBoxRow(row) ? 'boxPrinter' : 'packPrinter');

/**
 * The print request of the item's label drawn anew, with its product; or what it lacks: its
 * product's label document (`doc`), or its role's printer (`printer`).
 */
export type OwedDrawing = { request: JsonObject; product: StationProduct } | { missing: 'doc' | 'printer'; product: StationProduct | null };

export async function drawOwedLabel(s: Station, row: UnlabelledPack): Promise<OwedDrawing> {
  // The item's product, whichever screen recorded it, and its labels as the station has them.
  const product = await productOf(s, row.nomenclature_id);
  const labels = product ? await loadProductLabels(s.invoke, product) : null;
  if (!product || !labels || !(isBoxRow(row) ? labels.boxDoc : labels.packDoc)) return { missing: 'doc', product };
  const snapshot: StationSnapshot = {
    product,
    containers: s.containers,
    numbering: s.numbering,
    stationNumber: s.stationNumber,
    operator: s.operator ? { short_code: s.operator.short_code, full_name: s.operator.full_name } : null,
    labels,
    counters: s.store.countersOf(product.id),
    batch: row.batch ?? '',
    markingDate: storedMarkingDate(row) ?? s.markingDate,
  };
  const request = owedLabelPrint(snapshot, row, { packPrinter: s.packPrinter, boxPrinter: s.boxPrinter });
  return request ? { request, product } : { missing: 'printer', product };
}
