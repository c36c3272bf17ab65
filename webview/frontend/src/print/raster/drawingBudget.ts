// What drawing one label may cost. Label documents and their data come from the station server
// and are stored as sent, so a template may ask for any amount of drawing: every element pays
// from one allowance per label for the work it is about to do, before doing it, and the label is
// refused naming the element that would pass the allowance. A label therefore ends, as a bitmap
// or a named refusal, in bounded time and memory whatever the server sent.
//
// The kinds, prices and the allowance are the station's own (the native rasteriser draws the
// same templates under the same rules), in its unit: the time to cover one dot of a glyph. The
// one page-only price is the barcode encoder's factor below.

import { dataKeyCount } from './placeholders';
import type { JsonObject } from './request';

/** Drawing work one label may take. */
export const LABEL_WORK_BUDGET = 128 * 2 ** 20;

/** Reading an element's members, checking its placement and dispatching it. */
export const ELEMENT_WORK = 1024;

/** Setting whole bytes of a row (eight dots at a time): one unit per byte touched. */
export const FILL_WORK_PER_BYTE = 1;

/** Drawing a box of dots (a picture or a barcode) onto the label: per dot of the part that shows. */
export const BOX_WORK_PER_DOT = 2;

/**
 * An embedded picture: finding it among those this label already decoded costs per byte of its
 * source; decoding it the first time costs per source byte and per pixel.
 */
export const PICTURE_LOOKUP_BYTES_PER_UNIT = 4;
export const PICTURE_WORK_PER_SOURCE_BYTE = 2;
export const PICTURE_WORK_PER_PIXEL = 6;
/**
 * A progressive JPEG is decoded scan by scan, each scan over the whole picture: every scan past the
 * first costs a fixed part and a part per pixel.
 */
export const PICTURE_WORK_PER_SCAN = 1024;
export const PICTURE_WORK_PER_SCAN_PIXEL = 1;
/** The most pixels one picture may have, and the longest side the decoder takes. */
export const MAX_PICTURE_PIXELS = 16_000_000;
export const MAX_DECODER_SIDE = 8192;

/** Encoding a barcode symbol: a fixed part and a part per byte of its value. */
export const BARCODE_WORK = 8192;
export const BARCODE_WORK_PER_BYTE = 1024;
/**
 * The page's barcode encoder runs the symbologies' reference programs in JavaScript, some hundred
 * times slower per symbol than the station's compiled encoder (a small QR code takes 12 to 60 ms
 * in the station's engine, one of 2,900 digits more than half a second): its encoding pays that
 * many times the price, so the worst label the allowance lets through ends about as fast on the
 * page as on the station. A symbol this label already encoded (same symbology, value and module
 * scale) is not encoded, nor paid for, again.
 */
export const PAGE_BARCODE_ENCODER_FACTOR = 256;
/**
 * Data Matrix, PDF417 and Aztec symbols pay a smaller factor: one of the longest value its kind
 * takes fits the allowance and draws as on the station (the largest takes the page a hundred
 * milliseconds or so: the page makes Aztec symbols itself and paints the matrix symbols the
 * renderer encodes), two such symbols of different values do not.
 */
export const PAGE_LARGE_SYMBOL_ENCODER_FACTOR = 32;
const LARGE_SYMBOLS = new Set(['datamatrix', 'gs1datamatrix', 'pdf417', 'azteccode']);

/**
 * A table's label-data rows: taking each row, the bytes of its sort or group key, and a cell
 * whose column key is found only by comparing every key of the row lower-cased.
 */
export const TABLE_WORK_PER_ROW = 256;
export const TABLE_WORK_PER_SORT_BYTE = 16;
export const TABLE_WORK_PER_KEY_COMPARED = 64;
/** Laying out one column of a table (its share, its title and its border), before any is laid out. */
export const TABLE_WORK_PER_COLUMN = 8192;

/** Filling placeholders reads every key of the label data lower-cased. */
export const PLACEHOLDER_WORK_PER_KEY = 64;
/** Bytes one element's text may hold once its placeholders are filled, and a barcode value. */
export const MAX_FILLED_TEXT_BYTES = 1_048_576;
export const MAX_BARCODE_VALUE_BYTES = 4096;

/** Shaping a text: a fixed part for every run and a part for each of its bytes. */
export const SHAPE_WORK_PER_RUN = 512;
export const SHAPE_WORK_PER_BYTE = 256;

/** The UTF-8 length of a text, the unit the prices per byte count in. */
export function utf8Bytes(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.length) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}

export function shapingWork(text: string): number {
  return SHAPE_WORK_PER_RUN + SHAPE_WORK_PER_BYTE * utf8Bytes(text);
}

export function placeholderWork(text: string, data: JsonObject): number {
  return text.includes('{{') ? PLACEHOLDER_WORK_PER_KEY * dataKeyCount(data) : 0;
}

export function barcodeEncodeWork(symbology: string, value: string): number {
  const factor = LARGE_SYMBOLS.has(symbology) ? PAGE_LARGE_SYMBOL_ENCODER_FACTOR : PAGE_BARCODE_ENCODER_FACTOR;
  return (BARCODE_WORK + BARCODE_WORK_PER_BYTE * utf8Bytes(value)) * factor;
}

/** Whole bytes touched filling a box of dots, clipped to the label. */
export function fillWork(left: number, top: number, width: number, height: number, labelWidth: number, labelHeight: number): number {
  const x0 = Math.max(0, Math.floor(left));
  const y0 = Math.max(0, Math.floor(top));
  const x1 = Math.min(labelWidth, Math.ceil(left + width));
  const y1 = Math.min(labelHeight, Math.ceil(top + height));
  if (!(x0 < x1 && y0 < y1)) return 0;
  return (y1 - y0) * (Math.floor((x1 - 1) / 8) - Math.floor(x0 / 8) + 1) * FILL_WORK_PER_BYTE;
}

/** Dots of a box that land on the label. */
export function visibleDots(left: number, top: number, width: number, height: number, labelWidth: number, labelHeight: number): number {
  const w = Math.min(labelWidth, left + width) - Math.max(0, left);
  const h = Math.min(labelHeight, top + height) - Math.max(0, top);
  return w > 0 && h > 0 ? Math.ceil(w) * Math.ceil(h) : 0;
}

/** The text a refused label carries, naming the element that would pass the allowance. */
export function overBudgetText(type: string, id: string): string {
  return `${type} ${id} takes more drawing than one label may cost`;
}

/** Thrown by a drawer whose next piece of work the label cannot pay for. */
export class OverBudget extends Error {
  constructor() {
    super('label drawing budget spent');
  }
}

/** The allowance of one label; once a spend fails it stays spent. */
export class LabelBudget {
  private left: number;
  private spent = false;

  constructor(units: number = LABEL_WORK_BUDGET) {
    this.left = units;
  }

  /** Takes `units` when that many are left; otherwise the budget is spent for good. */
  spend(units: number): boolean {
    if (this.spent || !(units <= this.left)) {
      this.spent = true;
      this.left = 0;
      return false;
    }
    this.left -= units;
    return true;
  }

  /** Spends, or throws OverBudget for the rasteriser to name the element. */
  pay(units: number): void {
    if (!this.spend(units)) throw new OverBudget();
  }

  get exhausted(): boolean {
    return this.spent;
  }
}
