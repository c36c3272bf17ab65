// Barcodes a ZPL printer draws itself: for each barcode element whose symbology, value and
// rotation the printer's own barcode commands cover, the ZPL field that draws it in its box.

import { checkRenderRequest } from './geometry';
import { barcodeValue } from './placeholders';
import { elementName, type JsonObject, num } from './request';
import { assertBarcodeValueFits, assertBarcodeValuePrintable, symbologyFor } from './symbology';

export type ZplOrientation = 'N' | 'R' | 'I' | 'B';

export interface NativeZplBarcodePlan {
  command: string;
  bcid: string;
  orientation: ZplOrientation;
  fieldX: number;
  fieldY: number;
  fieldWidth: number;
  fieldHeight: number;
  symbolX: number;
  symbolY: number;
  symbolWidth: number;
  symbolHeight: number;
  moduleWidth: number;
  modules: number;
  barHeight: number;
  showText: boolean;
}

interface NativeSymbology {
  accepts: (value: string) => boolean;
  modules: (value: string) => number;
  command: (orientation: ZplOrientation, height: number, text: 'Y' | 'N') => string;
}

const digits = (low: number, high: number) => (value: string) =>
  /^\d+$/.test(value) && value.length >= low && value.length <= high;

const NATIVE: Readonly<Record<string, NativeSymbology>> = {
  ean13: { accepts: digits(12, 13), modules: () => 95, command: (o, h, t) => `^BE${o},${h},${t},N` },
  ean8: { accepts: digits(7, 8), modules: () => 67, command: (o, h, t) => `^B8${o},${h},${t},N` },
  upca: { accepts: digits(11, 12), modules: () => 95, command: (o, h, t) => `^BU${o},${h},${t},N,Y` },
  upce: { accepts: digits(6, 8), modules: () => 51, command: (o, h, t) => `^B9${o},${h},${t},N,Y` },
  code128: {
    accepts: (value) => value.length >= 1 && value.length <= 128,
    modules: (value) => Math.max(33, 11 * value.length + 22),
    command: (o, h, t) => `^BC${o},${h},${t},N,N`,
  },
};

const ORIENTATIONS: Readonly<Record<number, ZplOrientation>> = { 0: 'N', 90: 'R', 180: 'I', 270: 'B' };
const FORBIDDEN = /[\^~\r\n]/;

export function nativeZplPlan(element: JsonObject, data: JsonObject, scaleX: number, scaleY: number): NativeZplBarcodePlan | null {
  if (element.type !== 'barcode') return null;
  const value = barcodeValue(element, data);
  if (value === '' || value.includes('{{') || FORBIDDEN.test(value)) return null;
  const bcid = symbologyFor(element.barcodeType);
  // The printer's own barcode command keeps the limits the drawn bitmap keeps.
  assertBarcodeValueFits(bcid, value);
  assertBarcodeValuePrintable(bcid, value, elementName(element));
  const symbology = Object.prototype.hasOwnProperty.call(NATIVE, bcid) ? NATIVE[bcid] : undefined;
  if (!symbology || !symbology.accepts(value)) return null;
  const rotation = ((Math.round(num(element.rotation)) % 360) + 360) % 360;
  const orientation = ORIENTATIONS[rotation];
  if (!orientation) return null;
  const along = orientation === 'R' || orientation === 'B';

  const fieldX = Math.round(num(element.x) * scaleX);
  const fieldY = Math.round(num(element.y) * scaleY);
  const fieldWidth = Math.max(1, Math.round(num(element.w) * scaleX));
  const fieldHeight = Math.max(1, Math.round(num(element.h) * scaleY));
  const length = along ? fieldHeight : fieldWidth;
  const modules = symbology.modules(value);
  if (length < modules) return null;

  const fitting = Math.floor(length / modules);
  const requested = num(element.moduleWidth);
  const moduleWidth = Math.max(1, Math.min(10, fitting, requested > 0 ? Math.round(requested) : fitting));
  const symbolLength = modules * moduleWidth;
  const offset = Math.max(0, Math.floor((length - symbolLength) / 2));
  const extent = along ? fieldWidth : fieldHeight;
  const showText = element.showText === true;
  const allowance = showText ? Math.min(extent - 1, Math.max(12, Math.round(20 * Math.min(scaleX, scaleY)))) : 0;
  const barHeight = Math.max(1, extent - allowance);

  const symbolX = along ? fieldX : fieldX + offset;
  const symbolY = along ? fieldY + offset : fieldY;
  const command =
    `^FO${Math.max(0, symbolX)},${Math.max(0, symbolY)}` +
    `^BY${moduleWidth},3.0,${barHeight}` +
    symbology.command(orientation, barHeight, showText ? 'Y' : 'N') +
    `^FD${value}^FS\n`;
  return {
    command,
    bcid,
    orientation,
    fieldX,
    fieldY,
    fieldWidth,
    fieldHeight,
    symbolX,
    symbolY,
    symbolWidth: along ? barHeight : symbolLength,
    symbolHeight: along ? symbolLength : barHeight,
    moduleWidth,
    modules,
    barHeight,
    showText,
  };
}

/** The plans of the request's barcode elements, in element order. */
export function collectNativeZplBarcodePlans(request: unknown): NativeZplBarcodePlan[] {
  const checked = checkRenderRequest(request);
  const { scaleX, scaleY } = checked.g;
  return checked.elements
    .map((element) => nativeZplPlan(element, checked.request.data, scaleX, scaleY))
    .filter((plan): plan is NativeZplBarcodePlan => plan !== null);
}

export function collectNativeZplBarcodeCommands(request: unknown): string[] {
  return collectNativeZplBarcodePlans(request).map((plan) => plan.command);
}
