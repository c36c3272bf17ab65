// Drawing a barcode element with the barcode renderer (bwip-js, loaded on the first barcode), on
// the page's canvas or, in the rasteriser's worker, on an OffscreenCanvas.

import { aztecMatrix, type ModuleMatrix } from './aztecMatrix';
import { modulePicture, type ModulePicture } from './modulePicture';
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
  return drawSymbol(
    request,
    (bwip, options) => {
      const canvas = bwip.toCanvas(createCanvas(), options);
      return { image: canvas, width: canvas.width, height: canvas.height };
    },
    (picture) => {
      // Painted as the renderer paints a canvas: sized, cleared, its pixels put.
      const canvas = createCanvas();
      canvas.width = picture.width;
      canvas.height = picture.height;
      const ctx = canvas.getContext('2d', { willReadFrequently: true }) as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
      if (!ctx) throw new Error('Canvas 2D context is unavailable');
      ctx.putImageData(new ImageData(picture.pixels(), picture.width, picture.height), 0, 0);
      return { image: canvas, width: canvas.width, height: canvas.height };
    },
  );
}

/**
 * An Aztec symbol of a value read as it stands (no escapes), made here rather than by the
 * renderer: the compact one where the value fits it, else the full one, else null where none
 * holds it. Undefined where it is not such a symbol, or its value has a character the encoder
 * here does not take, for the renderer to make.
 */
function aztecModules(request: SymbolRequest, parse: boolean): ModuleMatrix | null | undefined {
  if (request.bcid !== 'azteccode' || parse) return undefined;
  try {
    const message = Array.from(new TextEncoder().encode(request.text));
    return aztecMatrix(message, true) ?? aztecMatrix(message, false);
  } catch {
    return undefined;
  }
}

async function drawSymbol<T>(
  request: SymbolRequest,
  draw: (bwip: BwipModule, options: ReturnType<typeof renderOptions>) => T,
  paint: (picture: ModulePicture) => T,
): Promise<T> {
  const parse = needsInputParsing(request.bcid, request.text);
  const aztec = aztecModules(request, parse);
  if (aztec) return paint(modulePicture(aztec.size, aztec.size, aztec.modules, 2 * barcodeScale(request.boxWidth, request.boxHeight)));
  const bwip = await loadRenderer();
  const encode = (options: ReturnType<typeof renderOptions>) => encodeOrDraw(bwip, options, draw, paint);
  const options = renderOptions(request, parse);
  try {
    if (aztec === null) throw new Error('no Aztec symbol holds the value');
    // An Aztec symbol is the compact one where the value fits it, as the station's encoder picks.
    if (request.bcid === 'azteccode') {
      try {
        return encode({ ...options, format: 'compact' } as typeof options);
      } catch {
        // Too long for the compact symbol: the full one below.
      }
    }
    return encode(options);
  } catch {
    const plain = { ...request, bcid: fallbackSymbology(request.bcid), text: request.text.replace(/[()]/g, '') };
    return encode(renderOptions(plain, false));
  }
}

/**
 * Dots a module of each matrix symbology takes at module scale 1 on the renderer's canvas. The
 * renderer's own drawing traces the modules into outlines and fills them, a good part of its
 * time for a large symbol: these are encoded by it and painted here, dot for dot as it paints.
 */
const PAINTED_MODULE_DOTS: ReadonlyMap<string, number> = new Map([
  ['pdf417', 1],
  ['datamatrix', 2],
  ['gs1datamatrix', 2],
  ['qrcode', 2],
  ['gs1qrcode', 2],
  ['azteccode', 2],
]);

function encodeOrDraw<T>(bwip: BwipModule, options: ReturnType<typeof renderOptions>, draw: (bwip: BwipModule, options: ReturnType<typeof renderOptions>) => T, paint: (picture: ModulePicture) => T): T {
  const dots = PAINTED_MODULE_DOTS.get(options.bcid);
  if (dots === undefined) return draw(bwip, options);
  // The module's own `raw` is a symbology of that name; the encoder's raw output is its default's.
  const [symbol] = (bwip as unknown as { default: { raw(options: object): { pixx: number; pixy: number; pixs: number[] }[] } }).default.raw(options);
  // A PDF417 row is given once and drawn `pixy / rows` modules high.
  const rows = symbol.pixs.length / symbol.pixx;
  return paint(modulePicture(symbol.pixx, rows, symbol.pixs, dots * options.scale, (dots * options.scale * symbol.pixy) / rows));
}

/** The size in dots the symbol would be drawn at, encoded but not drawn (where no canvas is). */
export async function symbolSize(request: SymbolRequest): Promise<{ width: number; height: number }> {
  return drawSymbol(
    request,
    (bwip, options) => {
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
    },
    ({ width, height }) => ({ width, height }),
  );
}
