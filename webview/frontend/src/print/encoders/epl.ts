// EPL: clear the image buffer, set width, length and gap, store the graphic, print one label.

import type { MonoBitmap } from '../raster/monoBitmap';
import { configNumber, joinBytes } from './bytes';
import { checkRasterStream } from './rasterLimit';

export function encodeEplBitmap(bitmap: MonoBitmap, config: Record<string, unknown>): Uint8Array {
  const dpi = configNumber(config.dpi, 203);
  const gapDots = Math.max(0, Math.round((configNumber(config.gapMm, 2) * dpi) / 25.4));
  const stream = joinBytes([
    'N\n',
    `q${bitmap.widthDots}\n`,
    `Q${bitmap.heightDots},${gapDots}\n`,
    `GW0,0,${bitmap.bytesPerRow},${bitmap.heightDots},`,
    bitmap.mono,
    '\nP1\n',
  ]);
  return checkRasterStream('epl', stream);
}
