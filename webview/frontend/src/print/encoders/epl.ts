// EPL: clear the image buffer, set width, length and gap, store the graphic, print one label.

import type { MonoBitmap } from '../raster/monoBitmap';
import { configNumber, joinBytes } from './bytes';
import { checkRasterSize, checkRasterStream } from './rasterLimit';

export function encodeEplBitmap(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const dpi = configNumber(config.dpi, 203);
  const gapDots = Math.max(0, Math.round((configNumber(config.gapMm, 2) * dpi) / 25.4));
  const head = `N\nq${bitmap.widthDots}\nQ${bitmap.heightDots},${gapDots}\nGW0,0,${bitmap.bytesPerRow},${bitmap.heightDots},`;
  const tail = '\nP1\n';
  checkRasterSize('epl', head.length + bitmap.mono.length + tail.length);
  const stream = joinBytes([head, bitmap.mono, tail]);
  return checkRasterStream('epl', stream);
}
