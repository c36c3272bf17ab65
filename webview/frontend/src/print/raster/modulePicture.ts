// A symbol's modules painted as the barcode renderer (bwip-js) paints them on a canvas: each
// module a square (PDF417: a rectangle of its row's height) of whole dots, dark ones opaque
// black, the rest left clear.

/** A symbol's picture: its size in dots and its pixels, made when asked for. */
export interface ModulePicture {
  width: number;
  height: number;
  /** Four bytes a pixel (red, green, blue, alpha), row by row. */
  pixels(): Uint8ClampedArray<ArrayBuffer>;
}

/**
 * The picture of `columns` x `rows` modules (row by row from the top, 1 for a dark one), each
 * `dots` wide and `dotsHigh` high.
 */
export function modulePicture(columns: number, rows: number, modules: ArrayLike<number>, dots: number, dotsHigh = dots): ModulePicture {
  const width = columns * dots;
  const height = rows * dotsHigh;
  return {
    width,
    height,
    pixels: () => {
      const rgba = new Uint8ClampedArray(width * height * 4);
      const line = new Uint8ClampedArray(width * 4);
      for (let y = 0; y < rows; y += 1) {
        line.fill(0);
        for (let x = 0; x < columns; x += 1) {
          if (modules[y * columns + x] !== 1) continue;
          for (let d = 0; d < dots; d += 1) line[(x * dots + d) * 4 + 3] = 255;
        }
        for (let d = 0; d < dotsHigh; d += 1) rgba.set(line, (y * dotsHigh + d) * width * 4);
      }
      return rgba;
    },
  };
}
