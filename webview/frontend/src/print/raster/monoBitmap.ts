// The monochrome label bitmap every bitmap road and raster encoder works on.

/**
 * Rows top to bottom, `bytesPerRow` = ceil(widthDots / 8) bytes each; in each byte the leftmost
 * dot is the most significant bit and a set bit is a black dot; the unused low bits of a row's
 * last byte are 0. `dpi` is the resolution the bitmap was drawn at.
 */
export interface MonoBitmap {
  widthDots: number;
  heightDots: number;
  bytesPerRow: number;
  mono: Uint8Array;
  renderMs: number;
  dpi?: number;
}

export function bytesPerRowFor(widthDots: number): number {
  return Math.ceil(widthDots / 8);
}
