// The label data record of a pack or a box: every placeholder a label template may use, built
// from the station's state at the moment of printing.

import { buildBarcodeValue, templateFields, templateText } from '../barcode/barcodeValue';
import { fillPlaceholders } from '../print/raster/placeholders';
import { extraDataObject } from '../shared/products';
import { addDays, dottedDate, shelfLifeDays } from './markingDates';
import { formatStationNumber } from './numbering';
import type { JsonObject, StationSnapshot } from './stationTypes';
import { kg3, netPackWeight, packContainerGrams, boxTareGrams } from './weights';

export interface LabelRequest {
  /** Gross scale weight for a pack; the box net for a box. */
  weight: number;
  isBox?: boolean;
  /** Packs in the box for a box label (defaults to the units in the open box). */
  boxCount?: number;
}

export function nextPackNumber(snapshot: StationSnapshot, doc = snapshot.labels.packDoc): string {
  return formatStationNumber(snapshot.counters.totalUnits + 1, doc, '{{pack_number}}', snapshot.numbering.unit, snapshot.stationNumber);
}

export function nextBoxNumber(snapshot: StationSnapshot, doc = snapshot.labels.packDoc): string {
  return formatStationNumber(snapshot.counters.totalBoxes + 1, doc, '{{box_number}}', snapshot.numbering.box, snapshot.stationNumber);
}

export function expiryDate(snapshot: StationSnapshot): Date {
  return addDays(snapshot.markingDate, shelfLifeDays(snapshot.product.exp_date));
}

/** The product's own code for labels without a barcode template. */
export function productCode(snapshot: StationSnapshot): string {
  const { barcode, article } = snapshot.product;
  if (typeof barcode === 'string' && barcode !== '') return barcode;
  if (typeof article === 'string' && article !== '') return article;
  return '0000000000000';
}

export function buildLabelData(snapshot: StationSnapshot, request: LabelRequest): JsonObject {
  const { product, counters } = snapshot;
  const isBox = request.isBox === true;
  const doc = isBox ? snapshot.labels.boxDoc : snapshot.labels.packDoc;
  const netPack = isBox ? request.weight : netPackWeight(request.weight, snapshot);
  const grossPack = request.weight;
  const boxNet = isBox ? request.weight : counters.boxNetWeight + netPack;
  const packsInBox = isBox ? (request.boxCount ?? counters.unitsInBox) : counters.unitsInBox + 1;
  const boxGross = boxNet + (packsInBox * packContainerGrams(snapshot)) / 1000 + boxTareGrams(snapshot) / 1000;
  const palletNet = boxNet * (counters.boxesInPallet + 1);
  const extra = extraDataObject(product.extra_data) ?? {};
  const packNumber = nextPackNumber(snapshot, doc);
  const boxNumber = nextBoxNumber(snapshot, doc);
  const expiry = expiryDate(snapshot);
  const batch = snapshot.batch !== '' ? snapshot.batch : extra.batch_number == null ? '' : String(extra.batch_number);
  const data: JsonObject = {
    name: product.name ?? '',
    article: product.article ?? '',
    exp_date: String(product.exp_date ?? 0),
    box_id: counters.currentBoxId,
    weight: kg3(netPack),
    weight_netto_pack: kg3(netPack),
    weight_brutto_pack: kg3(grossPack),
    weight_netto_box: kg3(boxNet),
    weight_brutto_box: kg3(boxGross),
    weight_netto_pallet: kg3(palletNet),
    weight_brutto_pallet: kg3(palletNet + 20),
    weight_brutto_all: kg3(palletNet + 20),
    date: dottedDate(snapshot.markingDate),
    production_date: dottedDate(snapshot.markingDate),
    date_exp: dottedDate(expiry),
    exp_date_full: dottedDate(expiry),
    pack_number: packNumber,
    box_number: boxNumber,
    batch_number: batch,
    pack_count: String(packsInBox),
    pack_counter: String(packsInBox),
    close_box_counter: String(packsInBox),
    box_count: String(counters.boxesInPallet + 1),
    box_limit: product.close_box_counter == null ? '' : String(product.close_box_counter),
    _raw_weight_netto_pack: netPack,
    _raw_weight_brutto_pack: grossPack,
    _raw_weight_netto_box: boxNet,
    _raw_weight_brutto_box: boxGross,
    operator: snapshot.operator?.short_code ?? '',
    operator_name: snapshot.operator?.full_name ?? '',
    ...extra,
  };
  data.barcode = labelBarcode(snapshot, data, packNumber, boxNumber);
  return data;
}

/**
 * A barcode template text filled from the label data, as the back end fills it when it records
 * the pack; '' when that gives nothing a barcode can carry (empty, only zeros, or a placeholder
 * the data does not know).
 */
function filledTemplate(text: string, data: JsonObject): string {
  const value = fillPlaceholders(text, data);
  return /^0*$/.test(value) || value.includes('{{') ? '' : value;
}

function labelBarcode(snapshot: StationSnapshot, data: JsonObject, packNumber: string, boxNumber: string): string {
  const text = templateText(snapshot.labels.packBarcodeTemplate);
  if (text !== null) return filledTemplate(text, { ...data, pack_number: packNumber, box_number: boxNumber }) || productCode(snapshot);
  const fields = templateFields(snapshot.labels.packBarcodeTemplate);
  if (fields) {
    const value = buildBarcodeValue(fields, {
      ...data,
      weight_netto_pack: data._raw_weight_netto_pack,
      weight_brutto_pack: data._raw_weight_brutto_pack,
      weight_netto_box: data._raw_weight_netto_box,
      weight_brutto_box: data._raw_weight_brutto_box,
      production_date: snapshot.markingDate,
      exp_date: expiryDate(snapshot),
      unit_number: packNumber,
      pack_number: packNumber,
      box_number: boxNumber,
    });
    if (value !== '') return value;
  }
  return productCode(snapshot);
}

/** The barcode value sent with a pack record, and the description the back end composes it from. */
export function packBarcode(snapshot: StationSnapshot, data: JsonObject, boxNumber: string): { value: string; spec?: JsonObject } {
  const text = templateText(snapshot.labels.packBarcodeTemplate);
  if (text !== null) {
    // The back end fills the text again with the box the pack really goes into.
    const templateData: JsonObject = { ...data, box_number: boxNumber };
    return { value: filledTemplate(text, templateData) || productCode(snapshot), spec: { value: text, data: templateData } };
  }
  const fields = templateFields(snapshot.labels.packBarcodeTemplate);
  // Without a template the label carries the product's own code: the pack is recorded with it.
  if (!fields) return { value: productCode(snapshot) };
  const barcodeData: JsonObject = {
    ...data,
    weight_netto_pack: data._raw_weight_netto_pack,
    weight_brutto_pack: data._raw_weight_brutto_pack,
    production_date: snapshot.markingDate,
    exp_date: expiryDate(snapshot),
    article: String(snapshot.product.article ?? '').padStart(14, '0'),
    pack_number: data.pack_number,
    box_number: boxNumber,
    batch_number: snapshot.batch,
  };
  return { value: buildBarcodeValue(fields, barcodeData), spec: { fields, data: barcodeData } };
}

/** The box label's barcode: from the box template, else the product's codes when empty or zeros. */
export function boxBarcode(snapshot: StationSnapshot, data: JsonObject, boxNet: number, boxNumber: string, batch = snapshot.batch): string {
  const fields = templateFields(snapshot.labels.boxBarcodeTemplate);
  const text = templateText(snapshot.labels.boxBarcodeTemplate);
  let value = '';
  if (text !== null) {
    value = filledTemplate(text, { ...data, box_number: boxNumber, batch_number: batch });
  } else if (fields) {
    value = buildBarcodeValue(fields, {
      ...data,
      weight_netto_pack: data._raw_weight_netto_pack,
      weight_brutto_pack: data._raw_weight_brutto_pack,
      weight_netto_box: boxNet,
      weight_brutto_box: boxNet + boxTareGrams(snapshot) / 1000,
      production_date: snapshot.markingDate,
      exp_date: expiryDate(snapshot),
      article: String(snapshot.product.article ?? '').padStart(14, '0'),
      box_number: boxNumber,
      batch_number: batch,
    });
  }
  if (value !== '' && !/^0+$/.test(value)) return value;
  const code = data['Код ШК'];
  if (typeof code === 'string' && code !== '') return code;
  return productCode(snapshot);
}

/** The data of a box label: the label data as a box plus the box's own keys. */
export function boxLabelData(
  snapshot: StationSnapshot,
  box: { boxNet: number; count: number; boxNumber: string; limit: number; batch?: string },
): JsonObject {
  const data = buildLabelData(snapshot, { weight: box.boxNet, isBox: true, boxCount: box.count });
  data.box_number = box.boxNumber;
  return {
    ...data,
    is_box: true,
    count: box.limit,
    pack_counter: String(box.count),
    weight_netto: kg3(box.boxNet),
    barcode: boxBarcode(snapshot, data, box.boxNet, box.boxNumber, box.batch),
  };
}
