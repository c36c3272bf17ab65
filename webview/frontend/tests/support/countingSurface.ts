// A surface for the page's rasteriser outside a browser.

import { symbolSize } from '../../src/print/raster/barcodeDrawing';
import { pictureSize } from '../../src/print/raster/pictureSize';
import { defaultRasterSurface, type RasterSurface } from '../../src/print/raster/rasterSurface';

// A canvas that draws nothing but measures text as a font of its size would (0.55 em a
// character) and reads back a white label; and a surface that counts what the rasteriser asked
// of the barcode encoder and the picture decoder.
export function countingSurface() {
  const counts = { encoded: 0, decoded: 0, drawn: 0 };
  const context = (width: number, height: number) => {
    let px = 10;
    const target: Record<string, unknown> = {
      measureText: (text: string) => ({ width: text.length * px * 0.55 }),
      getImageData: () => ({ data: new Uint8ClampedArray(width * height * 4).fill(255) }),
      fillText: () => (counts.drawn += 1),
      drawImage: () => (counts.drawn += 1),
      fill: () => (counts.drawn += 1),
    };
    return new Proxy(target, {
      get: (object, key: string) => (key in object ? object[key] : () => undefined),
      set: (object, key: string, value) => {
        if (key === 'font') px = Number(/(\d+(?:\.\d+)?)px/.exec(String(value))?.[1] ?? px);
        object[key] = value;
        return true;
      },
    });
  };
  const surface: RasterSurface = {
    createCanvas: (width, height) => ({ width, height, getContext: () => context(width, height) }) as unknown as OffscreenCanvas,
    loadFonts: async () => {},
    pictureBytes: defaultRasterSurface.pictureBytes,
    decodePicture: async (bytes) => {
      counts.decoded += 1;
      const size = pictureSize(bytes) ?? { width: 1, height: 1 };
      return { image: {} as CanvasImageSource, ...size, close: () => {} };
    },
    // Encoded by the page's renderer for the size it would draw the symbol at.
    renderSymbol: async (request) => {
      counts.encoded += 1;
      return { image: {} as CanvasImageSource, ...(await symbolSize(request)) };
    },
  };
  return { surface, counts };
}
