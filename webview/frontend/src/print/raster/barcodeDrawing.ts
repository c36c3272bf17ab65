// Drawing a barcode element with the barcode renderer (bwip-js, loaded on the first barcode), on
// the page's canvas or, in the rasteriser's worker, on an OffscreenCanvas.

import { barcodeScale, fallbackSymbology, isTwoDimensional, needsInputParsing } from './symbology';

type BwipModule = typeof import('bwip-js/browser');
let renderer: Promise<BwipModule> | null = null;

/** Loads the barcode renderer (once; again after a failed load). */
export function loadRenderer(): Promise<BwipModule> {
  if (!renderer) {
    renderer = import('bwip-js/browser');
    renderer.catch(() => (renderer = null));
  }
  return renderer;
}

export interface SymbolRequest {
  bcid: string;
  text: string;
  boxWidth: number;
  boxHeight: number;
  showText: boolean;
  /** A QR Code's error correction level, "L", "M", "Q" or "H". */
  errorCorrection: string;
}

/** A drawn symbol and its size in dots. */
export interface DrawnSymbol<Image = CanvasImageSource> {
  image: Image;
  width: number;
  height: number;
}

function renderOptions(request: SymbolRequest, parse: boolean) {
  return {
    bcid: request.bcid,
    text: request.text,
    scale: barcodeScale(request.boxWidth, request.boxHeight),
    includetext: request.showText,
    textxalign: 'center' as const,
    parse,
    parsefnc: parse,
    // GS1 data is checked for its groups only, as the station's encoder checks it.
    dontlint: parse,
    // PDF417 keeps the renderer's own row height, which tells its rows from its size.
    ...(isTwoDimensional(request.bcid) || request.bcid === 'pdf417' ? {} : { height: 15 }),
    ...(request.bcid.includes('qr') ? { eclevel: request.errorCorrection } : {}),
  };
}

export type SymbolCanvas = HTMLCanvasElement | OffscreenCanvas;

/**
 * The symbol on an off-screen canvas made by `createCanvas` (the page's or a worker's); a refused
 * value is tried once more in a plainer form.
 */
export async function renderSymbol(request: SymbolRequest, createCanvas: () => SymbolCanvas): Promise<DrawnSymbol<SymbolCanvas>> {
  return drawSymbol(request, (bwip, options) => {
    const canvas = bwip.toCanvas(createCanvas(), options);
    return { image: canvas, width: canvas.width, height: canvas.height };
  });
}

async function drawSymbol<T>(request: SymbolRequest, draw: (bwip: BwipModule, options: ReturnType<typeof renderOptions>) => T): Promise<T> {
  const bwip = await loadRenderer();
  const options = renderOptions(request, needsInputParsing(request.bcid, request.text));
  try {
    // An Aztec symbol is the compact one where the value fits it, as the station's encoder picks.
    if (request.bcid === 'azteccode') {
      try {
        return draw(bwip, { ...options, format: 'compact' } as typeof options);
      } catch {
        // Too long for the compact symbol: the full one below.
      }
    }
    return draw(bwip, options);
  } catch {
    const plain = { ...request, bcid: fallbackSymbology(request.bcid), text: request.text.replace(/[()]/g, '') };
    return draw(bwip, renderOptions(plain, false));
  }
}

/** The size in dots the symbol would be drawn at, encoded but not drawn (where no canvas is). */
export async function symbolSize(request: SymbolRequest): Promise<{ width: number; height: number }> {
  return drawSymbol(request, (bwip, options) => {
    let size = { width: 0, height: 0 };
    const nothing = () => undefined;
    bwip.render(options, {
      setopts: nothing,
      scale: () => null,
      measure: () => ({ width: 0, ascent: 0, descent: 0 }),
      init: (width: number, height: number) => (size = { width, height }),
      line: nothing,
      polygon: nothing,
      hexagon: nothing,
      ellipse: nothing,
      fill: nothing,
      text: nothing,
      end: () => size,
    });
    return size;
  });
}
