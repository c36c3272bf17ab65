// Drawing a barcode element with the barcode renderer (bwip-js, loaded on the first barcode), on
// the page's canvas or, in the rasteriser's worker, on an OffscreenCanvas.

import { barcodeScale, fallbackSymbology, isTwoDimensional, needsInputParsing } from './symbology';

type BwipModule = typeof import('bwip-js/browser');
let renderer: Promise<BwipModule> | null = null;

function loadRenderer(): Promise<BwipModule> {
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
    ...(isTwoDimensional(request.bcid) ? {} : { height: 15 }),
  };
}

export type SymbolCanvas = HTMLCanvasElement | OffscreenCanvas;

/**
 * The symbol on an off-screen canvas made by `createCanvas` (the page's or a worker's); a refused
 * value is tried once more in a plainer form.
 */
export async function renderSymbol(request: SymbolRequest, createCanvas: () => SymbolCanvas): Promise<SymbolCanvas> {
  const bwip = await loadRenderer();
  const first = createCanvas();
  try {
    bwip.toCanvas(first, renderOptions(request, needsInputParsing(request.bcid, request.text)));
    return first;
  } catch {
    const second = createCanvas();
    const plain = { ...request, bcid: fallbackSymbology(request.bcid), text: request.text.replace(/[()]/g, '') };
    bwip.toCanvas(second, renderOptions(plain, false));
    return second;
  }
}
