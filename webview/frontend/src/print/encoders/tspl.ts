// TSPL: label size, gap, speed and density, then the bitmap in overwrite mode and one print.

import type { MonoBitmap } from '../raster/monoBitmap';
import { clamp, configNumber, joinBytes, STREAM_LIMIT } from './bytes';

const CRLF = '\r\n';

export function encodeTsplBitmap(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const dpi = configNumber(config.dpi, 203);
  const widthMm = ((bitmap.widthDots * 25.4) / dpi).toFixed(2);
  const heightMm = ((bitmap.heightDots * 25.4) / dpi).toFixed(2);
  const gapMm = Math.max(0, configNumber(config.gapMm, 2));
  const speed = clamp(Math.round(configNumber(config.printSpeed, 4)), 1, 12);
  const density = clamp(Math.floor(configNumber(config.darkness, 15) / 2 + 0.5), 0, 15);
  const stream = joinBytes([
    `SIZE ${widthMm} mm,${heightMm} mm${CRLF}`,
    `GAP ${gapMm} mm,0 mm${CRLF}`,
    `SPEED ${speed}${CRLF}`,
    `DENSITY ${density}${CRLF}`,
    `CLS${CRLF}`,
    `BITMAP 0,0,${bitmap.bytesPerRow},${bitmap.heightDots},0,`,
    bitmap.mono,
    `${CRLF}PRINT 1,1${CRLF}`,
  ]);
  if (stream.length > STREAM_LIMIT) throw new Error(`TSPL bitmap exceeds ${STREAM_LIMIT} bytes`);
  return stream;
}
