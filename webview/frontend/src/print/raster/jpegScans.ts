// The scans of a JPEG file. A progressive JPEG is decoded scan by scan, each pass going over the
// coefficients of the whole picture, so its decoding costs its scans times its pixels: a small
// file that repeats one cheap scan thousands of times takes minutes to decode.

const MARKER = 0xff;
const START_OF_IMAGE = 0xd8;
const END_OF_IMAGE = 0xd9;
const START_OF_SCAN = 0xda;
const TEMPORARY = 0x01;

const restart = (code: number) => code >= 0xd0 && code <= 0xd7;

/**
 * The start-of-scan markers of a JPEG byte stream, read the way a decoder reads them: marker
 * segments by their lengths, entropy-coded data up to the next marker that is neither a stuffed
 * byte nor a restart. 0 for bytes that are no JPEG.
 */
export function jpegScanCount(bytes: Uint8Array): number {
  const n = bytes.length;
  if (n < 4 || bytes[0] !== MARKER || bytes[1] !== START_OF_IMAGE) return 0;
  let scans = 0;
  let i = 2;
  while (i + 1 < n) {
    // A decoder skips anything between segments until the next marker, fill bytes too.
    if (bytes[i] !== MARKER || bytes[i + 1] === MARKER) {
      i += 1;
      continue;
    }
    const code = bytes[i + 1];
    if (code === END_OF_IMAGE) break;
    if (code === 0x00 || code === TEMPORARY || restart(code)) {
      i += 2;
      continue;
    }
    if (i + 3 >= n) break;
    i += 2 + ((bytes[i + 2] << 8) | bytes[i + 3]);
    if (code !== START_OF_SCAN) continue;
    scans += 1;
    // The scan's entropy-coded data runs to the next marker proper.
    while (i + 1 < n && !(bytes[i] === MARKER && bytes[i + 1] !== 0x00 && bytes[i + 1] !== MARKER && !restart(bytes[i + 1]))) i += 1;
  }
  return scans;
}
