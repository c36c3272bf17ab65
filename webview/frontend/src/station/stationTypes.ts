// What the three station screens know about the line: product, containers, numbering, open box
// and label documents, as plain values handed to the label and print rules.

import type { DesktopBridge } from '../bridge/bridge';
import type { JsonObject } from '../shared/json';
import type { Product } from '../shared/products';

export type { JsonObject };
export type Invoke = DesktopBridge['invoke'];

export interface StationProduct extends Product {
  barcode?: string | null;
  templates_pallet_label?: number | string | null;
  is_fixed_weight?: number | boolean | null;
  fixed_weight_grams?: number | null;
  min_weight_grams?: number | null;
  max_weight_grams?: number | null;
}

export interface NumberingRule {
  enabled?: boolean;
  prefix?: string;
  length?: number;
}

export interface NumberingConfig {
  unit?: NumberingRule;
  box?: NumberingRule;
}

export interface Counters {
  totalUnits: number;
  totalBoxes: number;
  boxesInPallet: number;
  unitsInBox: number;
  boxNetWeight: number;
  currentBoxId: number | string | null;
  currentBoxNumber: string | null;
}

export const ZERO_COUNTERS: Counters = Object.freeze({
  totalUnits: 0,
  totalBoxes: 0,
  boxesInPallet: 0,
  unitsInBox: 0,
  boxNetWeight: 0,
  currentBoxId: null,
  currentBoxNumber: null,
});

export interface StationOperator {
  short_code?: string;
  full_name?: string;
}

/** The label documents of the selected product and their barcode templates. */
export interface ProductLabels {
  packDoc: JsonObject | null;
  boxDoc: JsonObject | null;
  packBarcodeTemplate: JsonObject | null;
  boxBarcodeTemplate: JsonObject | null;
}

export const NO_LABELS: ProductLabels = Object.freeze({ packDoc: null, boxDoc: null, packBarcodeTemplate: null, boxBarcodeTemplate: null });

/** Everything a label of the station is built from. */
export interface StationSnapshot {
  product: StationProduct;
  containers: ReadonlyArray<{ id: unknown; weight?: unknown }>;
  numbering: NumberingConfig;
  stationNumber: number | null;
  operator: StationOperator | null;
  labels: ProductLabels;
  counters: Counters;
  batch: string;
  markingDate: Date;
  /** The screen whose product the station holds ("weighing", "fixed_weight"): its records are checked against it. */
  screen?: string;
}

export interface LastLabel {
  doc: JsonObject;
  data: JsonObject;
  /** What the label is of; the operator's texts name it by kind, number and product. */
  kind?: 'pack' | 'box';
  /** Its print was not confirmed: it may already be on paper, so a repeat asks first. */
  unconfirmed?: boolean;
  /** The printer has it and holds it (paused, out of paper, open): it prints once the printer is ready. */
  held?: string;
  /** The pack a pack label is for: its repeat names it, so the queue knows the pack has its label. */
  packId?: number | string;
  /** The box a box label is for: the station repeats its label at the printer it went to. */
  boxId?: number | string;
  /** Why its template cannot be drawn: a repeat would meet the same refusal, so it says so. */
  refused?: string;
  /** The print store's job of a label read back from the store: Повтор sends that job's bytes again. */
  storedJobId?: string;
  /**
   * Its own job did not print it, a later label of its item did (a Повтор, a retry, the owed
   * list): it is on paper, and a further Повтор is a second copy, asked first.
   */
  printedLater?: boolean;
}
