// Label geometry: the printer resolution, the label size in millimetres and dots, and the scale
// from design units to printer dots.

import { checkElements, checkRenderInputs, elementName, type JsonObject, num, type RenderRequest } from './request';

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

/** Rounds halves away from zero, as the station rasteriser rounds. */
export function roundHalfAway(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

/** The scales as the station rasteriser holds them, in single precision. */
function stationScales(g: LabelGeometry): { scaleX: number; scaleY: number } {
  return {
    scaleX: Math.fround(Math.fround(g.widthDots) / Math.fround(g.designWidth)),
    scaleY: Math.fround(Math.fround(g.heightDots) / Math.fround(g.designHeight)),
  };
}

/** An element's box size in whole dots, at least one, as the station rasteriser sizes it. */
export function stationBox(element: JsonObject, g: LabelGeometry): { width: number; height: number } {
  const { scaleX, scaleY } = stationScales(g);
  return {
    width: Math.max(1, roundHalfAway(Math.fround(num(element.w) * scaleX))),
    height: Math.max(1, roundHalfAway(Math.fround(num(element.h) * scaleY))),
  };
}

/**
 * Refuses an element that lands nowhere on the label: a printer drops it without a word and the
 * label would be recorded printed without it. One partly on the label is kept, clipped. A width or
 * height of 0 or less runs on to the right or downwards, so only its start is compared.
 */
export function assertOnLabel(element: JsonObject, g: LabelGeometry): void {
  const { scaleX, scaleY } = stationScales(g);
  const [x, y, w, h] = [num(element.x), num(element.y), num(element.w), num(element.h)];
  const left = roundHalfAway(x * scaleX);
  const top = roundHalfAway(y * scaleY);
  const right = w > 0 ? Math.max(roundHalfAway((x + w) * scaleX), left + 1) : Infinity;
  const bottom = h > 0 ? Math.max(roundHalfAway((y + h) * scaleY), top + 1) : Infinity;
  if (!(left < g.widthDots) || !(top < g.heightDots) || !(right > 0) || !(bottom > 0)) {
    throw new Error(`element ${elementName(element)} lies outside the label`);
  }
}

/** The checked request, its label's geometry and its elements, checked in the station rasteriser's order. */
export function checkRenderRequest(request: unknown): { request: RenderRequest; g: LabelGeometry; elements: JsonObject[] } {
  const checked = checkRenderInputs(request);
  const g = labelGeometry(checked);
  return { request: checked, g, elements: checkElements(checked.doc) };
}
