// ZPL graphic field: the bitmap as one compressed ^GFA graphic, followed by the barcodes the
// printer draws itself.

import type { MonoBitmap } from '../raster/monoBitmap';
import { configNumber, joinBytes, STREAM_LIMIT } from './bytes';

const DIGITS = Uint8Array.from('0123456789ABCDEF', (digit) => digit.charCodeAt(0));
const COLON = 0x3a;
const COMMA = 0x2c;
const BANG = 0x21;

/** Writes the count prefix of a run of n equal digits ("g".."z" for 20..400, "G".."Y" for 1..19). */
function writeRunPrefix(out: Uint8Array, at: number, run: number): number {
  let rest = run;
  let position = at;
  while (rest >= 20) {
    const twenties = Math.min(Math.floor(rest / 20), 20);
    out[position++] = 102 + twenties;
    rest -= 20 * twenties;
  }
  if (rest > 0) out[position++] = 70 + rest;
  return position;
}

/** Run-length text of one row, read nibble by nibble; never longer than the row's hex text. */
function writeCompressedRow(mono: Uint8Array, start: number, bytesPerRow: number, out: Uint8Array, at: number): number {
  const nibbles = bytesPerRow * 2;
  let position = at;
  let index = 0;
  while (index < nibbles) {
    const byte = mono[start + (index >> 1)];
    const digit = index & 1 ? byte & 0x0f : byte >> 4;
    let end = index + 1;
    while (end < nibbles) {
      const next = mono[start + (end >> 1)];
      if ((end & 1 ? next & 0x0f : next >> 4) !== digit) break;
      end += 1;
    }
    if (end - index > 1) position = writeRunPrefix(out, position, end - index);
    out[position++] = DIGITS[digit];
    index = end;
  }
  return position;
}

function rowKind(mono: Uint8Array, start: number, bytesPerRow: number): number {
  const first = mono[start];
  if (first !== 0x00 && first !== 0xff) return 0;
  for (let column = 1; column < bytesPerRow; column += 1) if (mono[start + column] !== first) return 0;
  return first === 0x00 ? COMMA : BANG;
}

function sameAsPrevious(mono: Uint8Array, start: number, bytesPerRow: number): boolean {
  for (let column = 0; column < bytesPerRow; column += 1) {
    if (mono[start + column] !== mono[start - bytesPerRow + column]) return false;
  }
  return true;
}

/**
 * The ZPL compressed graphic as ASCII bytes: a row equal to the previous one is ":", a blank row
 * ",", a solid row "!", any other row run-length compressed; compression never crosses a row
 * end. Stops once the text passes `limit` bytes (such a stream could not be sent anyway).
 */
export function compressZplBitmapBytes(
  mono: Uint8Array,
  bytesPerRow: number,
  heightDots: number,
  limit = Number.POSITIVE_INFINITY,
): Uint8Array {
  const out = new Uint8Array(Math.min(2 * bytesPerRow * heightDots, limit + 2 * bytesPerRow + 1));
  let length = 0;
  for (let row = 0; row < heightDots && length <= limit; row += 1) {
    const start = row * bytesPerRow;
    if (row > 0 && sameAsPrevious(mono, start, bytesPerRow)) {
      out[length++] = COLON;
      continue;
    }
    const kind = rowKind(mono, start, bytesPerRow);
    if (kind !== 0) out[length++] = kind;
    else length = writeCompressedRow(mono, start, bytesPerRow, out, length);
  }
  return out.subarray(0, length);
}

/** The compressed graphic as text. */
export function compressZplBitmap(mono: Uint8Array, bytesPerRow: number, heightDots: number): string {
  return new TextDecoder('latin1').decode(compressZplBitmapBytes(mono, bytesPerRow, heightDots));
}

function optionalSetting(config: Record<string, unknown>, key: string): number | null {
  if (!Object.prototype.hasOwnProperty.call(config, key)) return null;
  const value = configNumber(config[key], Number.NaN);
  return Number.isFinite(value) ? value : null;
}

export function encodeZplBitmap(
  bitmap: MonoBitmap,
  config: Record<string, unknown>,
  nativeBarcodeCommands: readonly string[] = [],
): Uint8Array {
  const total = bitmap.bytesPerRow * bitmap.heightDots;
  const lines = ['^XA', `^PW${bitmap.widthDots}`, `^LL${bitmap.heightDots}`, '^PON'];
  const darkness = optionalSetting(config, 'darkness');
  if (darkness !== null) lines.push(`^MD${darkness}`);
  const speed = optionalSetting(config, 'printSpeed');
  if (speed !== null) lines.push(`^PR${speed}`);
  const graphic = compressZplBitmapBytes(bitmap.mono, bitmap.bytesPerRow, bitmap.heightDots, STREAM_LIMIT);
  lines.push(`^FO0,0^GFA,${total},${total},${bitmap.bytesPerRow},`);
  const stream = joinBytes([lines.join('\n'), graphic, '^FS\n', ...nativeBarcodeCommands, '^XZ']);
  if (stream.length > STREAM_LIMIT) throw new Error(`ZPL bitmap exceeds ${STREAM_LIMIT} bytes`);
  return stream;
}
