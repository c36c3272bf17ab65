// The label documents' barcode type names mapped to the barcode renderer's symbology names.

import { gs1CheckDigit } from '../../barcode/barcodeValue';

const NAMES: ReadonlyArray<[string, readonly string[]]> = [
  ['ean13', ['21', 'ean13', 'ean-13', 'ean13_kz', 'ean13kz']],
  ['ean8', ['22', 'ean8', 'ean-8']],
  ['code128', ['23', 'code128', 'code-128']],
  ['gs1-128', ['gs1-128', 'gs1128', 'ean128']],
  ['upca', ['upca', 'upc-a', 'upc']],
  ['upce', ['upce', 'upc-e']],
  ['qrcode', ['qr', 'qrcode']],
  ['gs1qrcode', ['gs1qr', 'gs1qrcode', 'qrdatabar', 'gs-1']],
  ['datamatrix', ['datamatrix', 'dm']],
  ['gs1datamatrix', ['gs1datamatrix', 'gs1dm']],
  ['databarexpandedstacked', ['databar', 'gs1databar', 'databarexpandedstacked']],
  ['interleaved2of5', ['itf', 'itf14', 'itf-14', 'i2of5', 'interleaved2of5']],
  ['code39', ['code39', 'code-39']],
  ['pdf417', ['pdf417']],
  ['azteccode', ['aztec', 'azteccode']],
];

const BY_NAME = new Map<string, string>(NAMES.flatMap(([symbology, names]) => names.map((name) => [name, symbology])));

export function symbologyFor(barcodeType: unknown): string {
  const name = barcodeType === undefined || barcodeType === null ? '' : String(barcodeType).trim().toLowerCase();
  if (name === '') return 'code128';
  return BY_NAME.get(name) ?? name;
}

/** Two-dimensional symbologies are drawn without a bar height. */
export function isTwoDimensional(symbology: string): boolean {
  return symbology.includes('qr') || symbology.includes('matrix') || symbology === 'azteccode';
}

const APPLICATION_IDENTIFIER = /\(\d{2,4}\)/;

/** Escape parsing of the value: GS1 and DataBar symbologies, and values with an (AI). */
export function needsInputParsing(symbology: string, value: string): boolean {
  return symbology.startsWith('gs1') || symbology.startsWith('databar') || APPLICATION_IDENTIFIER.test(value);
}

/** The second try after the renderer refused a value: a plainer symbology, no parentheses. */
export function fallbackSymbology(symbology: string): string {
  if (symbology.includes('matrix')) return 'datamatrix';
  if (symbology.includes('qr')) return 'qrcode';
  return 'code128';
}

/** Integer module scale of the renderer for a box: round(min side / 45) within 2..5. */
export function barcodeScale(boxWidth: number, boxHeight: number): number {
  return Math.min(5, Math.max(2, Math.round(Math.min(boxWidth, boxHeight) / 45)));
}

/**
 * Why the label would carry another value than the document's, or null when it carries the value
 * as it stands: an EAN-13 of 13 digits whose last digit is not its check digit (a printer or the
 * renderer puts the one it computes), an ITF value with an odd number of digits (a 0 is put in
 * front). A 12-digit EAN-13 gets its check digit added, which is what the document means.
 */
export function barcodeValueMismatch(symbology: string, value: string): string | null {
  if (!/^\d*$/.test(value)) return null;
  if (symbology === 'ean13' && value.length === 13) {
    const expected = gs1CheckDigit(value.slice(0, 12));
    if (Number(value[12]) !== expected) return `EAN-13 check digit is ${value[12]}, expected ${expected}`;
  }
  if (symbology === 'interleaved2of5' && value.length % 2 !== 0) return `ITF value has an odd number of digits (${value.length})`;
  return null;
}

/** The longest value, in bytes, each symbology's encoder takes on the bitmap road. */
const VALUE_LIMITS: ReadonlyMap<string, number> = new Map([
  ['ean8', 8],
  ['ean13', 13],
  ['upca', 12],
  ['upce', 8],
  ['code39', 128],
  ['code128', 80],
  ['gs1-128', 80],
  ['interleaved2of5', 128],
  ['qrcode', 4096],
  ['gs1qrcode', 4096],
  ['datamatrix', 3116],
  ['gs1datamatrix', 3116],
  ['pdf417', 1850],
  ['azteccode', 3067],
]);

/** Refuses a value longer than its symbology takes: its bars would not fit a label nor scan. */
export function assertBarcodeValueFits(symbology: string, value: string): void {
  const limit = VALUE_LIMITS.get(symbology);
  if (limit !== undefined && new TextEncoder().encode(value).length > limit) {
    throw new Error(`barcode ${symbology} exceeds its ${limit}-byte limit`);
  }
}

/** Refuses a barcode element whose printed value would differ from the document's. */
export function assertBarcodeValuePrintable(symbology: string, value: string, elementName: string): void {
  const mismatch = barcodeValueMismatch(symbology, value);
  if (mismatch !== null) throw new Error(`barcode ${elementName}: ${mismatch}`);
}
