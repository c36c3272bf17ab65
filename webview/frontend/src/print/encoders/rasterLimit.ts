// The size check the EPL, CPCL, DPL and SBPL encoders share.

import { STREAM_LIMIT } from './bytes';

export function checkRasterStream(language: string, stream: Uint8Array): Uint8Array {
  if (stream.length === 0 || stream.length > STREAM_LIMIT) {
    throw new Error(`${language.toUpperCase()} raster must contain 1..${STREAM_LIMIT} bytes`);
  }
  return stream;
}
