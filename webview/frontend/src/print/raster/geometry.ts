// Label geometry: the printer resolution, the label size in millimetres and dots, and the scale
// from design units to printer dots.

import { type JsonObject, num, type RenderRequest } from './request';

export const PRINTER_DPIS = [203, 300, 600] as const;
export const MAX_BITMAP_DOTS = 9_000_000;

export interface LabelGeometry {
  dpi: number;
  widthMm: number;
  heightMm: number;
  widthDots: number;
  heightDots: number;
  designWidth: number;
  designHeight: number;
  scaleX: number;
  scaleY: number;
}

const present = (value: unknown) => value !== undefined && value !== null && value !== '';

function firstPositive(...values: unknown[]): number | null {
  for (const value of values) {
    const number = num(value, Number.NaN);
    if (Number.isFinite(number) && number > 0) return number;
  }
  return null;
}

export function printerDpi(config: JsonObject, doc: JsonObject): number {
  const canvas = (doc.canvas ?? {}) as JsonObject;
  const chosen = [config.dpi, doc.dpi, canvas.dpi].find(present) ?? 203;
  const dpi = num(chosen, Number.NaN);
  if (!(PRINTER_DPIS as readonly number[]).includes(dpi)) throw new Error(`unsupported printer DPI: ${String(chosen)}`);
  return dpi;
}

export function labelGeometry({ config, doc }: RenderRequest): LabelGeometry {
  const dpi = printerDpi(config, doc);
  const canvas = doc.canvas as JsonObject;
  const designWidth = num(canvas.width);
  const designHeight = num(canvas.height);
  const designDpi = firstPositive(canvas.dpi) ?? 96;
  const fromDesign = (units: number) => (units > 0 ? (units * 25.4) / designDpi : 0);
  const widthMm =
    firstPositive(doc.widthMm, config.widthMm) ?? firstPositive(num(canvas.widthCm) * 10) ?? fromDesign(designWidth);
  const heightMm =
    firstPositive(doc.heightMm, config.heightMm) ?? firstPositive(num(canvas.heightCm) * 10) ?? fromDesign(designHeight);
  if (!(widthMm > 0 && heightMm > 0 && designWidth > 0 && designHeight > 0)) {
    throw new Error('label dimensions and canvas dimensions must be positive');
  }
  const widthDots = Math.max(1, Math.round((widthMm * dpi) / 25.4));
  const heightDots = Math.max(1, Math.round((heightMm * dpi) / 25.4));
  if (widthDots * heightDots > MAX_BITMAP_DOTS) throw new Error(`bitmap fallback exceeds ${MAX_BITMAP_DOTS} pixels`);
  return {
    dpi,
    widthMm,
    heightMm,
    widthDots,
    heightDots,
    designWidth,
    designHeight,
    scaleX: widthDots / designWidth,
    scaleY: heightDots / designHeight,
  };
}
