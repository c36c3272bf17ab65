// The page's own Aztec encoder against the barcode renderer it stands in for: the same modules for
// every value and the same "fits no symbol" verdict; and every symbol the page paints itself (its
// own Aztec codes, the renderer's matrix codes) the same picture, dot for dot, as the renderer
// paints on its canvas.
import bwip from 'bwip-js/node';
import { describe, expect, it } from 'vitest';
import { aztecMatrix } from '../src/print/raster/aztecMatrix';
import { renderSymbol, type SymbolCanvas, symbolSize } from '../src/print/raster/barcodeDrawing';

const utf8 = (value: string) => Array.from(new TextEncoder().encode(value));

/** The renderer's modules of `value`, 1 for a dark one, or null where it finds no symbol. */
function rendererModules(value: string, compact: boolean): { size: number; modules: number[] } | null {
  try {
    const [symbol] = bwip.raw({ bcid: 'azteccode', text: value, ...(compact ? { format: 'compact' } : {}) }) as unknown as { pixx: number; pixs: number[] }[];
    return { size: symbol.pixx, modules: symbol.pixs.map((v) => (v === 1 ? 1 : 0)) };
  } catch {
    return null;
  }
}

// A fixed pseudo-random walk over the characters each mode writes, the punctuation pairs, bytes
// and letters outside Latin-1, so the runs of modes the encoder weighs are many and varied.
function sampleValues(): string[] {
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const alphabet = ['A', 'Z', 'a', 'z', '0', '9', ' ', '.', ',', ':', ';', '!', '\r', '\n', '\x00', '\x7f', 'é', 'ÿ', '@', '\\', '^', '_', '`', '|', '~', '{', '}', '[', ']', '(', ')', '-', '+', '/', 'Ж', 'ğ'];
  return Array.from({ length: 160 }, () => {
    const length = Math.floor(next() ** 2 * 300) + 1;
    return Array.from({ length }, () => alphabet[Math.floor(next() * alphabet.length)]).join('');
  });
}

const VALUES = [
  'A',
  '4601234567893',
  'Партия 17, годен до: 01.06.2025.\r\n',
  'a. b, c: d\r\n'.repeat(20),
  'A. '.repeat(300),
  ': ,.\r\n. ,\r:\n :. \r\n,\r.'.repeat(12),
  'x'.repeat(31) + '\x80'.repeat(33) + 'y',
  ...sampleValues(),
];

describe('symbols the page makes or paints itself', () => {
  it.each([true, false])('has the renderer modules for every value (compact %s)', (compact) => {
    for (const value of VALUES) {
      const ours = aztecMatrix(utf8(value), compact);
      const theirs = rendererModules(value, compact);
      expect(ours === null ? null : { size: ours.size, modules: Array.from(ours.modules) }, JSON.stringify(value)).toEqual(theirs);
    }
  });

  it('has the renderer modules for the longest values a label takes, and no symbol where none holds the value', () => {
    for (const value of ['A'.repeat(3067), '7'.repeat(3116), 'Ж'.repeat(1000), '\xff'.repeat(1600)]) {
      const ours = aztecMatrix(utf8(value), false);
      const theirs = rendererModules(value, false);
      expect(ours === null ? null : { size: ours.size, modules: Array.from(ours.modules) }, value.slice(0, 8)).toEqual(theirs);
    }
    expect(rendererModules('\xff'.repeat(1600), false)).toBeNull();
  });

  it.each([
    ['azteccode', 'A', 2],
    ['azteccode', 'Партия 17, годен до: 01.06.2025.', 3],
    ['azteccode', '7'.repeat(400), 5],
    ['azteccode', '(01)04601234567893(10)AB', 2],
    ['pdf417', 'A'.repeat(1000), 2],
    ['pdf417', '(01)04601234567893(10)AB', 3],
    ['datamatrix', '7'.repeat(3116), 2],
    ['gs1datamatrix', '(01)04601234567893(10)AB', 4],
    ['qrcode', 'LOT-7 Сыр 45%', 5],
    ['gs1qrcode', '(01)04601234567893', 2],
  ] as const)('paints the %s of %j as the renderer paints it', async (bcid, value, scale) => {
    const parse = value.startsWith('(');
    // What the page asks the renderer for, the compact Aztec symbol where the value fits it.
    const options = { bcid, text: value, scale, includetext: false, textxalign: 'center' as const, parse, parsefnc: parse, dontlint: parse, ...(bcid.includes('qr') ? { eclevel: 'L' } : {}) };
    const compact = { ...options, format: 'compact' } as typeof options;
    const png: Uint8Array = bcid === 'azteccode' ? await bwip.toBuffer(compact).catch(() => bwip.toBuffer(options)) : await bwip.toBuffer(options);
    const theirs = await readPng(png);
    const request = { bcid, text: value, boxWidth: 45 * scale, boxHeight: 45 * scale, showText: false, errorCorrection: 'L' };
    const painted = await renderSymbol(request, paintedCanvas);
    const ours = (painted.image as unknown as { painted: ImageLike }).painted;
    expect({ width: ours.width, height: ours.height }).toEqual({ width: theirs.width, height: theirs.height });
    expect(sameBytes(new Uint8Array(ours.data.buffer), theirs.rgba)).toBe(true);
    // The size the rasteriser checks a symbol by is the painted one.
    expect(await symbolSize(request)).toEqual({ width: theirs.width, height: theirs.height });
  });
});

interface ImageLike {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

// What the page's canvas keeps of a painted symbol: the pixels put on it.
class ImageDataStandIn implements ImageLike {
  constructor(
    readonly data: Uint8ClampedArray,
    readonly width: number,
    readonly height: number,
  ) {}
}
(globalThis as unknown as { ImageData: unknown }).ImageData ??= ImageDataStandIn;

function paintedCanvas(): SymbolCanvas {
  const canvas = {
    width: 0,
    height: 0,
    painted: null as ImageLike | null,
    getContext: () => ({ putImageData: (image: ImageLike) => (canvas.painted = image) }),
  };
  return canvas as unknown as SymbolCanvas;
}

const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((byte, i) => byte === b[i]);

/** The pixels of an 8-bit RGBA PNG, as the renderer writes them. */
async function readPng(png: Uint8Array): Promise<{ width: number; height: number; rgba: Uint8Array }> {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  let at = 8;
  let width = 0;
  let height = 0;
  const data: Uint8Array[] = [];
  while (at < png.length) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      expect([body[8], body[9]]).toEqual([8, 6]);
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const inflated = new Blob(data as BlobPart[]).stream().pipeThrough(new DecompressionStream('deflate'));
  const raw = new Uint8Array(await new Response(inflated).arrayBuffer());
  const stride = width * 4;
  const rgba = new Uint8Array(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x += 1) {
      const byte = raw[y * (stride + 1) + 1 + x];
      const left = x >= 4 ? rgba[y * stride + x - 4] : 0;
      const up = y > 0 ? rgba[(y - 1) * stride + x] : 0;
      const corner = x >= 4 && y > 0 ? rgba[(y - 1) * stride + x - 4] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const predicted = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      rgba[y * stride + x] = (byte + predicted) & 0xff;
    }
  }
  return { width, height, rgba };
}
