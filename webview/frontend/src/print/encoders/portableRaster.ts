// One entry for the raster road: the stream of a bitmap in the printer's language.

import type { MonoBitmap } from '../raster/monoBitmap';
import { encodeCpclBitmap } from './cpcl';
import { encodeDplBitmap } from './dpl';
import { encodeEplBitmap } from './epl';
import { encodeSbplBitmap } from './sbpl';
import { encodeTsplBitmap } from './tspl';
import { encodeZplBitmap } from './zpl';

export const RASTER_PROTOCOLS = ['zpl', 'image', 'tspl', 'epl', 'cpcl', 'dpl', 'sbpl'] as const;

/** The stream for `protocol`, or null for a protocol without a raster encoder. */
export function encodePortableRaster(
  protocol: string,
  bitmap: MonoBitmap,
  config: Record<string, unknown>,
  nativeBarcodeCommands: readonly string[] = [],
): Uint8Array | null {
  switch (protocol) {
    case 'zpl':
    case 'image':
      return encodeZplBitmap(bitmap, config, nativeBarcodeCommands);
    case 'tspl':
      return encodeTsplBitmap(bitmap, config);
    case 'epl':
      return encodeEplBitmap(bitmap, config);
    case 'cpcl':
      return encodeCpclBitmap(bitmap, config);
    case 'dpl':
      return encodeDplBitmap(bitmap, config);
    case 'sbpl':
      return encodeSbplBitmap(bitmap);
    default:
      return null;
  }
}
