// From the canvas's RGBA pixels to the packed monochrome rows: a dot is black when it is not
// transparent (alpha above 32) and darker than luminance 180; no dithering.

export function isBlack(red: number, green: number, blue: number, alpha: number): boolean {
  // Integer weights keep the 180 boundary exact (0.299 R + 0.587 G + 0.114 B < 180).
  return alpha > 32 && 299 * red + 587 * green + 114 * blue < 180_000;
}

export function packMonochrome(rgba: Uint8ClampedArray | Uint8Array, widthDots: number, heightDots: number): Uint8Array {
  const bytesPerRow = Math.ceil(widthDots / 8);
  const mono = new Uint8Array(bytesPerRow * heightDots);
  for (let y = 0; y < heightDots; y += 1) {
    for (let x = 0; x < widthDots; x += 1) {
      const at = (y * widthDots + x) * 4;
      if (isBlack(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3])) {
        mono[y * bytesPerRow + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
  }
  return mono;
}
