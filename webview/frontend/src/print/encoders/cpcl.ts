// CPCL: one page of the bitmap's height with the graphic as hexadecimal EG data.

import type { MonoBitmap } from '../raster/monoBitmap';
import { configNumber, hexText, joinBytes } from './bytes';
import { checkRasterSize, checkRasterStream } from './rasterLimit';

const CRLF = '\r\n';

export function encodeCpclBitmap(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const dpi = Math.round(configNumber(config.dpi, 203));
  const head = `! 0 ${dpi} ${dpi} ${bitmap.heightDots} 1${CRLF}PAGE-WIDTH ${bitmap.widthDots}${CRLF}EG ${bitmap.bytesPerRow} ${bitmap.heightDots} 0 0 `;
  const tail = `${CRLF}FORM${CRLF}PRINT${CRLF}`;
  const dataBytes = bitmap.bytesPerRow * bitmap.heightDots;
  // Two hexadecimal digits a byte.
  checkRasterSize('cpcl', head.length + 2 * dataBytes + tail.length);
  const stream = joinBytes([head, hexText(bitmap.mono, 0, dataBytes), tail]);
  return checkRasterStream('cpcl', stream);
}
