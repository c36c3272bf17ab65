// Loading what a selected product prints with: its label documents, their barcode templates and
// the product's counters.

import { isObject } from '../shared/json';
import { type Counters, type Invoke, type JsonObject, NO_LABELS, type ProductLabels, type StationProduct, ZERO_COUNTERS } from './stationTypes';

const hasId = (value: unknown) => value !== undefined && value !== null && value !== '';

/** The parsed `structure` of a label template row, or null. */
export function parseLabelStructure(row: unknown): JsonObject | null {
  if (!isObject(row) || typeof row.structure !== 'string') return null;
  try {
    const parsed = JSON.parse(row.structure);
    return isObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

/** The `templateId` of the first barcode element (in `elements`, else `objects`). */
export function barcodeTemplateId(doc: JsonObject | null): unknown {
  if (!doc) return undefined;
  const list = Array.isArray(doc.elements) ? doc.elements : Array.isArray(doc.objects) ? doc.objects : [];
  const barcode = list.find((element) => isObject(element) && element.type === 'barcode') as JsonObject | undefined;
  return barcode?.templateId;
}

async function loadDoc(invoke: Invoke, templateId: unknown): Promise<JsonObject | null> {
  if (!hasId(templateId)) return null;
  try {
    return parseLabelStructure(await invoke('get-label', templateId));
  } catch (error) {
    console.error('[station] get-label failed:', error);
    return null;
  }
}

async function loadBarcodeTemplate(invoke: Invoke, doc: JsonObject | null): Promise<JsonObject | null> {
  const id = barcodeTemplateId(doc);
  if (!hasId(id)) return null;
  try {
    const template = await invoke('get-barcode-template', id);
    return isObject(template) ? template : null;
  } catch (error) {
    console.error('[station] get-barcode-template failed:', error);
    return null;
  }
}

export async function loadProductLabels(invoke: Invoke, product: StationProduct | null): Promise<ProductLabels> {
  if (!product) return NO_LABELS;
  const [packDoc, boxDoc] = await Promise.all([loadDoc(invoke, product.templates_pack_label), loadDoc(invoke, product.templates_box_label)]);
  const [packBarcodeTemplate, boxBarcodeTemplate] = await Promise.all([loadBarcodeTemplate(invoke, packDoc), loadBarcodeTemplate(invoke, boxDoc)]);
  for (const [doc, role] of [[packDoc, 'pack'], [boxDoc, 'box']] as const) {
    if (doc) invoke('printer:warmup-bg', { labelDoc: doc, role }).catch(() => undefined);
  }
  return { packDoc, boxDoc, packBarcodeTemplate, boxBarcodeTemplate };
}

const count = (value: unknown, fallback: number) => {
  const number = Number(value);
  return value === undefined || value === null || !Number.isFinite(number) ? fallback : number;
};

/** Counters from "get-latest-counters": keys the answer holds replace the current ones. */
export function mergeCounters(current: Counters, answer: unknown): Counters {
  if (!isObject(answer)) return current;
  const has = (key: string) => Object.prototype.hasOwnProperty.call(answer, key);
  return {
    totalUnits: has('totalUnits') ? count(answer.totalUnits, current.totalUnits) : current.totalUnits,
    totalBoxes: has('totalBoxes') ? count(answer.totalBoxes, current.totalBoxes) : current.totalBoxes,
    boxesInPallet: has('boxesInPallet') ? count(answer.boxesInPallet, current.boxesInPallet) : current.boxesInPallet,
    unitsInBox: has('unitsInBox') ? count(answer.unitsInBox, current.unitsInBox) : current.unitsInBox,
    boxNetWeight: has('boxNetWeight') ? count(answer.boxNetWeight, current.boxNetWeight) : current.boxNetWeight,
    currentBoxId: has('currentBoxId') ? ((answer.currentBoxId as number | string | null) ?? null) : current.currentBoxId,
    currentBoxNumber: has('currentBoxNumber') && answer.currentBoxNumber != null ? String(answer.currentBoxNumber) : has('currentBoxNumber') ? null : current.currentBoxNumber,
  };
}

/** All counters from an answer, missing ones as 0 or none (after a deletion or a job change). */
export function freshCounters(answer: unknown): Counters {
  return mergeCounters({ ...ZERO_COUNTERS }, isObject(answer) ? answer : {});
}

export async function loadCounters(invoke: Invoke, productId: unknown, current: Counters): Promise<Counters> {
  try {
    return mergeCounters(current, await invoke('get-latest-counters', productId ?? ''));
  } catch (error) {
    console.error('[station] get-latest-counters failed:', error);
    return current;
  }
}
