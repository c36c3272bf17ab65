// DPL: the bitmap stored in the printer as an 8-bit grey BMP under a name unique to its content,
// then a label format that places it at the origin and prints one label.

import type { MonoBitmap } from '../raster/monoBitmap';
import { configNumber, HEX_BYTES, joinBytes } from './bytes';
import { checkRasterStream } from './rasterLimit';

const STX = '\u0002';
const CR = '\r';
const PIXEL_OFFSET = 54 + 256 * 4;
export const DPL_BMP_LIMIT = 16 * 1024 * 1024 - 256;
const MAX_DOTS = 9999;

/** 32-bit FNV-1a over the bitmap bytes, then width and height as four bytes each (LSB first). */
export function bitmapFingerprint(bitmap: MonoBitmap): number {
  let hash = 2166136261;
  const step = (byte: number) => {
    hash ^= byte;
    hash = Math.imul(hash, 16777619) >>> 0;
  };
  const length = bitmap.bytesPerRow * bitmap.heightDots;
  for (let index = 0; index < length; index += 1) step(bitmap.mono[index]);
  for (const value of [bitmap.widthDots, bitmap.heightDots]) {
    for (let shift = 0; shift < 32; shift += 8) step((value >>> shift) & 0xff);
  }
  return hash >>> 0;
}

export function dplImageName(bitmap: MonoBitmap): string {
  const hash = bitmapFingerprint(bitmap);
  return `MK${HEX_BYTES[hash >>> 24]}${HEX_BYTES[(hash >>> 16) & 0xff]}${HEX_BYTES[(hash >>> 8) & 0xff]}${HEX_BYTES[hash & 0xff]}`;
}

/** An uncompressed 8-bit BMP with a grey palette, rows bottom-up: black 0, white and padding 255. */
export function encodeDplBmp(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const { widthDots, heightDots, bytesPerRow, mono } = bitmap;
  const stride = Math.ceil(widthDots / 4) * 4;
  const pixelBytes = stride * heightDots;
  const fileSize = PIXEL_OFFSET + pixelBytes;
  if (fileSize > DPL_BMP_LIMIT) throw new Error(`DPL BMP exceeds ${DPL_BMP_LIMIT} bytes`);
  const file = new Uint8Array(fileSize);
  const view = new DataView(file.buffer);
  file[0] = 0x42;
  file[1] = 0x4d;
  view.setUint32(2, fileSize, true);
  view.setUint32(10, PIXEL_OFFSET, true);
  const dpi = Math.round(configNumber(config.dpi, 203));
  const perMetre = Math.max(1, Math.round(dpi / 0.0254));
  view.setUint32(14, 40, true);
  view.setInt32(18, widthDots, true);
  view.setInt32(22, heightDots, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 8, true);
  view.setUint32(30, 0, true);
  view.setUint32(34, pixelBytes, true);
  view.setInt32(38, perMetre, true);
  view.setInt32(42, perMetre, true);
  view.setUint32(46, 256, true);
  view.setUint32(50, 2, true);
  for (let entry = 0; entry < 256; entry += 1) {
    const at = 54 + entry * 4;
    file[at] = entry;
    file[at + 1] = entry;
    file[at + 2] = entry;
  }
  file.fill(255, PIXEL_OFFSET);
  for (let row = 0; row < heightDots; row += 1) {
    const target = PIXEL_OFFSET + (heightDots - 1 - row) * stride;
    for (let x = 0; x < widthDots; x += 1) {
      const black = (mono[row * bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
      if (black) file[target + x] = 0;
    }
  }
  return file;
}

export function encodeDplBitmap(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const inRange = (dots: number) => Number.isInteger(dots) && dots >= 1 && dots <= MAX_DOTS;
  if (!inRange(bitmap.widthDots) || !inRange(bitmap.heightDots)) {
    throw new Error(`DPL raster dimensions must be in 1..${MAX_DOTS} dots`);
  }
  const name = dplImageName(bitmap);
  const stream = joinBytes([
    `${STX}xD${name}${CR}`,
    `${STX}IDb${name}${CR}`,
    encodeDplBmp(bitmap, config),
    `${CR}${STX}L${CR}`,
    `D11${CR}`,
    `1Y1100000000000${name}${CR}`,
    `Q0001${CR}`,
    `E${CR}`,
  ]);
  return checkRasterStream('dpl', stream);
}
