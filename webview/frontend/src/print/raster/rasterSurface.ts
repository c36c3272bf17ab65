// What the rasteriser draws with: canvases, the label fonts, picture bytes and their decoder,
// and the barcode renderer. The same code runs in the rasteriser's worker (OffscreenCanvas,
// the worker's own font set) and, where no worker can be had, in the page.

import { type DrawnSymbol, renderSymbol, type SymbolCanvas, type SymbolRequest } from './barcodeDrawing';
import { normalizeWebviewImageSource } from './imageSource';
import type { JsonObject } from './request';
import { familyName } from './textLayout';

export type RasterCanvas = HTMLCanvasElement | OffscreenCanvas;

export interface DecodedPicture {
  image: CanvasImageSource;
  width: number;
  height: number;
  close(): void;
}

export interface RasterSurface {
  createCanvas(width: number, height: number): RasterCanvas;
  /** Makes the faces the elements name ready to draw with (a face missing is no error). */
  loadFonts(elements: readonly JsonObject[]): Promise<void>;
  /** The bytes an image source stands for (a data URL, Base64 or an address). */
  pictureBytes(source: string): Promise<Uint8Array>;
  decodePicture(bytes: Uint8Array): Promise<DecodedPicture>;
  renderSymbol(request: SymbolRequest): Promise<DrawnSymbol>;
}

const TEXT_TYPES = new Set(['text', 'table']);

// The label fonts the build ships, the files styles/fonts.css names for the page.
const LABEL_FACES = ['Inter', 'Roboto', 'Montserrat', 'Ubuntu'].flatMap((family) => [
  { family, weight: '400', file: `${family}-Regular.ttf` },
  { family, weight: '700', file: `${family}-Bold.ttf` },
]);

type FontScope = { fonts?: FontFaceSet; document?: Document; location?: Location };

function fontSet(): FontFaceSet | undefined {
  const scope = globalThis as unknown as FontScope;
  return scope.fonts ?? scope.document?.fonts;
}

let workerFaces: Promise<unknown> | null = null;

// A worker has none of the page's style sheets: the label faces are added to its font set and
// loaded once. (A worker's FontFaceSet.ready may never settle while faces it holds are unloaded,
// so the faces' own loads are awaited.)
function loadLabelFacesInWorker(fonts: FontFaceSet): Promise<unknown> {
  if (!workerFaces) {
    const origin = (globalThis as unknown as FontScope).location?.origin ?? '';
    workerFaces = Promise.all(
      LABEL_FACES.map((face) => {
        const loaded = new FontFace(face.family, `url(${origin}/fonts/label-fonts/${face.file}) format('truetype')`, { weight: face.weight, style: 'normal' });
        (fonts as unknown as { add(face: FontFace): void }).add(loaded);
        // A face that cannot be loaded falls back to the next family; that is not an error.
        return loaded.load().catch(() => null);
      }),
    );
  }
  return workerFaces;
}

async function loadFonts(elements: readonly JsonObject[]): Promise<void> {
  const scope = globalThis as unknown as FontScope;
  const fonts = fontSet();
  if (!fonts) return;
  if (scope.document === undefined) {
    if (typeof FontFace !== 'undefined') await loadLabelFacesInWorker(fonts);
    return;
  }
  const faces = elements
    .filter((element) => TEXT_TYPES.has(String(element.type)))
    .map((element) => {
      const style = element.fontStyle === 'italic' ? 'italic' : 'normal';
      const weight = element.fontWeight === undefined || element.fontWeight === null ? 'normal' : String(element.fontWeight);
      // A face the page does not have falls back to the next family; that is not an error.
      return fonts.load(`${style} ${weight} 16px "${familyName(element.fontFamily)}"`).catch(() => []);
    });
  await Promise.all(faces);
  await fonts.ready;
}

function createCanvas(width: number, height: number): RasterCanvas {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// Data URLs are read here, not fetched: the page's policy lets it fetch from its own origin only.
function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(',');
  const head = url.slice(0, comma).toLowerCase();
  const body = url.slice(comma + 1);
  if (!head.endsWith(';base64')) return new TextEncoder().encode(decodeURIComponent(body));
  const binary = atob(body.replace(/\s+/g, ''));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function pictureBytes(source: string): Promise<Uint8Array> {
  const url = normalizeWebviewImageSource(source);
  if (url.slice(0, 5).toLowerCase() === 'data:' && url.includes(',')) {
    try {
      return dataUrlBytes(url);
    } catch {
      throw new Error('failed to decode label image');
    }
  }
  const response = await fetch(url).catch(() => null);
  if (!response || !response.ok) throw new Error('failed to decode label image');
  return new Uint8Array(await response.arrayBuffer());
}

async function decodePicture(bytes: Uint8Array): Promise<DecodedPicture> {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart])).catch(() => null);
  if (!bitmap) throw new Error('failed to decode label image');
  return { image: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
}

export const defaultRasterSurface: RasterSurface = {
  createCanvas,
  loadFonts,
  pictureBytes,
  decodePicture,
  renderSymbol: (request) => renderSymbol(request, (): SymbolCanvas => createCanvas(1, 1)),
};
