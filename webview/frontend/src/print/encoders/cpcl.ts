// CPCL: one page of the bitmap's height with the graphic as hexadecimal EG data.

import type { MonoBitmap } from '../raster/monoBitmap';
import { configNumber, hexText, joinBytes } from './bytes';
import { checkRasterStream } from './rasterLimit';

const CRLF = '\r\n';

export function encodeCpclBitmap(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const dpi = Math.round(configNumber(config.dpi, 203));
  const stream = joinBytes([
    `! 0 ${dpi} ${dpi} ${bitmap.heightDots} 1${CRLF}`,
    `PAGE-WIDTH ${bitmap.widthDots}${CRLF}`,
    `EG ${bitmap.bytesPerRow} ${bitmap.heightDots} 0 0 `,
    hexText(bitmap.mono, 0, bitmap.bytesPerRow * bitmap.heightDots),
    `${CRLF}FORM${CRLF}PRINT${CRLF}`,
  ]);
  return checkRasterStream('cpcl', stream);
}
