// The label documents' barcode type names mapped to the barcode renderer's symbology names.

import { gs1CheckDigit } from '../../barcode/barcodeValue';

// The station rasteriser's names: the same template means the same symbology on both stations.
const NAMES: ReadonlyArray<[string, readonly string[]]> = [
  ['code128', ['code128', 'code-128', '23']],
  ['ean13', ['ean13', 'ean-13', 'ean13kz', 'ean13-kz', '21']],
  ['ean8', ['ean8', 'ean-8', '22']],
  ['upca', ['upca', 'upc-a', 'upc']],
  ['upce', ['upce', 'upc-e']],
  ['code39', ['code39', 'code-39']],
  ['gs1-128', ['gs1-128', 'gs1128', 'ean128']],
  ['interleaved2of5', ['interleaved2of5', 'itf', 'itf14', 'itf-14', 'i2of5']],
  ['qrcode', ['qrcode', 'qr']],
  ['gs1qrcode', ['gs1qrcode', 'gs1qr', 'gs-1', 'qrdatabar']],
  ['datamatrix', ['datamatrix', 'dm']],
  ['gs1datamatrix', ['gs1datamatrix', 'gs1dm']],
  ['pdf417', ['pdf417']],
  ['azteccode', ['azteccode', 'aztec']],
  ['databarexpandedstacked', ['databarexpandedstacked', 'databar', 'gs1databar']],
];

const BY_NAME = new Map<string, string>(NAMES.flatMap(([symbology, names]) => names.map((name) => [name, symbology])));

/** The symbology a barcode type names: trimmed, lower-cased, "_" read as "-"; empty is Code 128. */
export function symbologyFor(barcodeType: unknown): string {
  const name = barcodeType === undefined || barcodeType === null ? '' : String(barcodeType).trim().toLowerCase().replaceAll('_', '-');
  if (name === '') return 'code128';
  return BY_NAME.get(name) ?? name;
}

type ContentRule = (value: string) => boolean;
const digits = (low: number, high: number): ContentRule => (value) => value.length >= low && value.length <= high && /^\d+$/.test(value);
const ascii: ContentRule = (value) => Array.from(value).every((character) => character.charCodeAt(0) < 0x80);
const anything: ContentRule = () => true;
// Code 39's own characters; small letters are set as capitals.
const code39: ContentRule = (value) => /^[0-9A-Za-z $%+\-./]*$/.test(value);

/**
 * What the label's bitmap road draws a symbology with: its content rule, its quiet zone in
 * modules and when its value is GS1 data ("(AI)data" groups): always, when it holds an AI, never.
 */
export interface SymbologyRules {
  linear: boolean;
  quietZone: number;
  meetsContentRule: ContentRule;
  gs1?: 'always' | 'marked';
}

const RULES: ReadonlyMap<string, SymbologyRules> = new Map([
  ['ean8', { linear: true, quietZone: 10, meetsContentRule: digits(7, 8) }],
  ['ean13', { linear: true, quietZone: 10, meetsContentRule: digits(12, 13) }],
  ['upca', { linear: true, quietZone: 10, meetsContentRule: digits(11, 12) }],
  ['upce', { linear: true, quietZone: 10, meetsContentRule: digits(6, 8) }],
  ['code39', { linear: true, quietZone: 10, meetsContentRule: code39 }],
  ['code128', { linear: true, quietZone: 10, meetsContentRule: ascii, gs1: 'marked' }],
  ['gs1-128', { linear: true, quietZone: 10, meetsContentRule: ascii, gs1: 'always' }],
  ['interleaved2of5', { linear: true, quietZone: 10, meetsContentRule: digits(1, Infinity) }],
  ['qrcode', { linear: false, quietZone: 4, meetsContentRule: anything, gs1: 'marked' }],
  ['gs1qrcode', { linear: false, quietZone: 4, meetsContentRule: anything, gs1: 'always' }],
  ['datamatrix', { linear: false, quietZone: 1, meetsContentRule: anything, gs1: 'marked' }],
  ['gs1datamatrix', { linear: false, quietZone: 1, meetsContentRule: anything, gs1: 'always' }],
  // PDF417 has no GS1 form: "(01)..." is drawn as the characters it is, as the station draws it.
  ['pdf417', { linear: false, quietZone: 10, meetsContentRule: anything }],
  ['azteccode', { linear: false, quietZone: 2, meetsContentRule: anything, gs1: 'marked' }],
]);

/** The rules of a symbology the bitmap road draws, or null for one it has no encoder for. */
export function symbologyRules(symbology: string): SymbologyRules | null {
  return RULES.get(symbology) ?? null;
}

/**
 * The modules a symbol spans across and down, from the symbol the renderer drew at `scale`:
 * the fixed widths of the retail codes and the widths of Code 39 (wide bars twice the narrow)
 * and ITF (three times) as the station's encoder makes them, the rest as drawn (two dots a
 * module for the matrix codes at scale 1, three rows of dots a row for PDF417).
 */
export function symbolModules(symbology: string, value: string, drawn: { width: number; height: number }, scale: number): { across: number; down: number } {
  const fixed = new Map([
    ['ean13', 95],
    ['upca', 95],
    ['ean8', 67],
    ['upce', 51],
  ]).get(symbology);
  if (fixed !== undefined) return { across: fixed, down: 1 };
  if (symbology === 'code39') return { across: 13 * value.length + 25, down: 1 };
  if (symbology === 'interleaved2of5') return { across: 9 * (value.length + (value.length % 2)) + 9, down: 1 };
  if (symbology === 'pdf417') return { across: Math.round(drawn.width / scale), down: Math.round(drawn.height / (3 * scale)) };
  if (isTwoDimensional(symbology)) return { across: Math.round(drawn.width / (2 * scale)), down: Math.round(drawn.height / (2 * scale)) };
  return { across: Math.round(drawn.width / scale), down: 1 };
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
 * as it stands: an EAN-13 of 13 digits, an EAN-8 of 8 or a UPC-A of 12 whose last digit is not its
 * check digit (a printer or the renderer puts the one it computes), an ITF value with an odd
 * number of digits (a 0 is put in front). A value one digit shorter gets its check digit added,
 * which is what the document means.
 */
export function barcodeValueMismatch(symbology: string, value: string): string | null {
  if (!/^\d*$/.test(value)) return null;
  const checked = new Map([
    ['ean13', { digits: 13, name: 'EAN-13' }],
    ['ean8', { digits: 8, name: 'EAN-8' }],
    ['upca', { digits: 12, name: 'UPC-A' }],
  ]).get(symbology);
  if (checked && value.length === checked.digits) {
    const expected = gs1CheckDigit(value.slice(0, -1));
    if (Number(value[value.length - 1]) !== expected) return `${checked.name} check digit is ${value[value.length - 1]}, expected ${expected}`;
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

/** Whether the value is GS1 data under the symbology's rules. */
export function isGs1Value(rules: SymbologyRules, value: string): boolean {
  return rules.gs1 === 'always' || (rules.gs1 === 'marked' && APPLICATION_IDENTIFIER.test(value));
}

const GS1_FORMS = new Map([
  ['code128', 'gs1-128'],
  ['qrcode', 'gs1qrcode'],
  ['datamatrix', 'gs1datamatrix'],
]);

/** The renderer's symbology for a value: GS1 data in Code 128, QR or Data Matrix is drawn as GS1. */
export function drawnSymbology(symbology: string, rules: SymbologyRules, value: string): string {
  return isGs1Value(rules, value) ? (GS1_FORMS.get(symbology) ?? symbology) : symbology;
}

/**
 * Refuses GS1 data that is not a run of "(AI)data" groups, as the station rasteriser reads it:
 * the renderer would print the value as a plain Code 128 instead.
 */
export function assertGs1Groups(rules: SymbologyRules, value: string): void {
  if (!isGs1Value(rules, value)) return;
  // Digits run together carry no identifier the renderer could trust; it would fall back to a
  // plain Code 128, another symbol than the label's.
  if (!value.startsWith('(')) throw new Error('GS1 data must start with an application identifier in parentheses, such as (01)');
  const marker = /^\(\d{2,4}\)/;
  let at = 0;
  while (at < value.length) {
    const close = value.indexOf(')', at + 1);
    if (close < 0) throw new Error("GS1 AI is missing ')'");
    const ai = value.slice(at + 1, close);
    if (!/^\d{2,4}$/.test(ai)) throw new Error(`invalid GS1 application identifier: ${ai}`);
    let next = close + 1;
    while (next < value.length && !marker.test(value.slice(next, next + 6))) next += 1;
    if (next === close + 1) throw new Error(`GS1 application identifier ${ai} has no value`);
    at = next;
  }
}

/** Refuses a barcode element whose printed value would differ from the document's. */
export function assertBarcodeValuePrintable(symbology: string, value: string, elementName: string): void {
  const mismatch = barcodeValueMismatch(symbology, value);
  if (mismatch !== null) throw new Error(`barcode ${elementName}: ${mismatch}`);
}
