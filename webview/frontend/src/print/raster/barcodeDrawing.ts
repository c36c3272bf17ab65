// Drawing a barcode element with the barcode renderer (bwip-js, loaded on the first barcode).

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

interface SymbolRequest {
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

/** The symbol on an off-screen canvas; a refused value is tried once more in a plainer form. */
export async function renderSymbol(request: SymbolRequest): Promise<HTMLCanvasElement> {
  const bwip = await loadRenderer();
  const first = document.createElement('canvas');
  try {
    bwip.toCanvas(first, renderOptions(request, needsInputParsing(request.bcid, request.text)));
    return first;
  } catch {
    const second = document.createElement('canvas');
    const plain = { ...request, bcid: fallbackSymbology(request.bcid), text: request.text.replace(/[()]/g, '') };
    bwip.toCanvas(second, renderOptions(plain, false));
    return second;
  }
}
