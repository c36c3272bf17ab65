// SBPL: label size, origin, the graphic as 8 x 8-dot hexadecimal blocks, one copy.

import type { MonoBitmap } from '../raster/monoBitmap';
import { HEX_BYTES, joinBytes, padNumber } from './bytes';
import { checkRasterStream } from './rasterLimit';

const ESC = '\u001b';

export function encodeSbplBitmap(bitmap: MonoBitmap): Uint8Array {
  const { widthDots, heightDots, bytesPerRow, mono } = bitmap;
  const across = Math.ceil(widthDots / 8);
  const down = Math.ceil(heightDots / 8);
  if (widthDots > 9999 || heightDots > 9999 || across > 999 || down > 999) {
    throw new Error('SBPL raster dimensions exceed command bounds');
  }
  const blocks: string[] = [];
  for (let blockRow = 0; blockRow < down; blockRow += 1) {
    for (let column = 0; column < across; column += 1) {
      for (let line = 0; line < 8; line += 1) {
        const row = blockRow * 8 + line;
        blocks.push(row < heightDots ? HEX_BYTES[mono[row * bytesPerRow + column]] : '00');
      }
    }
  }
  const stream = joinBytes([
    `${ESC}A`,
    `${ESC}A1${padNumber(heightDots, 4)}${padNumber(widthDots, 4)}`,
    `${ESC}H0000`,
    `${ESC}V0000`,
    `${ESC}GH${padNumber(across, 3)}${padNumber(down, 3)}${blocks.join('')}`,
    `${ESC}Q1`,
    `${ESC}Z`,
  ]);
  return checkRasterStream('sbpl', stream);
}
