// The size check the EPL, CPCL, DPL and SBPL encoders share.

import { STREAM_LIMIT } from './bytes';

export function checkRasterStream(language: string, stream: Uint8Array): Uint8Array {
  checkRasterSize(language, stream.length);
  return stream;
}

/** The same check on a size known before the stream is built: a label that cannot be sent is
 * refused without first writing megabytes of it. */
export function checkRasterSize(language: string, size: number): void {
  if (size === 0 || size > STREAM_LIMIT) {
    throw new Error(`${language.toUpperCase()} raster must contain 1..${STREAM_LIMIT} bytes`);
  }
}
