// Placeholder filling for texts, barcode values and table cells: "{{ name }}" becomes the data
// value whose key is the name (else the key equal to it ignoring case); unknown names stay.

import { MAX_BARCODE_VALUE_BYTES, utf8Bytes } from './drawingBudget';
import type { JsonObject } from './request';

const PLACEHOLDER = /\{\{\s*([^{}]*?)\s*\}\}/g;

export function valueAsText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'object' && value !== null) return JSON.stringify(value);
  return String(value);
}

// Label data a rasteriser is drawing from, with its keys lower-cased once (the first key of each
// lower-cased form, as a search in key order finds it); data with tens of thousands of keys is
// not searched again for every placeholder. Only held while that drawing lasts.
const indexed = new WeakMap<JsonObject, { keys: number; lower: Map<string, string> }>();

/** Indexes `data` for the drawing `draw` makes from it, which must not change it meanwhile. */
export function withIndexedData<T>(data: JsonObject, draw: () => T): T {
  const lower = new Map<string, string>();
  let keys = 0;
  for (const key in data) {
    if (!Object.prototype.hasOwnProperty.call(data, key)) continue;
    keys += 1;
    const folded = key.toLowerCase();
    if (!lower.has(folded)) lower.set(folded, key);
  }
  indexed.set(data, { keys, lower });
  let result: T;
  try {
    result = draw();
  } catch (error) {
    indexed.delete(data);
    throw error;
  }
  if (result instanceof Promise) return result.finally(() => indexed.delete(data)) as T;
  indexed.delete(data);
  return result;
}

/** How many keys the label data has. */
export function dataKeyCount(data: JsonObject): number {
  return indexed.get(data)?.keys ?? Object.keys(data).length;
}

function lookup(data: JsonObject, name: string): unknown {
  if (Object.prototype.hasOwnProperty.call(data, name)) return data[name];
  const lower = name.toLowerCase();
  const index = indexed.get(data);
  const key = index ? index.lower.get(lower) : Object.keys(data).find((candidate) => candidate.toLowerCase() === lower);
  return key === undefined ? undefined : data[key];
}

export function fillPlaceholders(text: string, data: JsonObject): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    const value = lookup(data, name.trim());
    return value === undefined || value === null ? whole : valueAsText(value);
  });
}

/**
 * The same, or null as soon as the filled text would pass `maxBytes` UTF-8 bytes: a few
 * placeholders naming a long value must not build a text of any size. Each piece is counted
 * before it is added, so the text never grows past the bound.
 */
export function fillPlaceholdersWithin(text: string, data: JsonObject, maxBytes: number): string | null {
  if (utf8Bytes(text) > maxBytes) return null;
  if (!text.includes('{{')) return text;
  const parts: string[] = [];
  let bytes = 0;
  let at = 0;
  const add = (piece: string) => {
    bytes += utf8Bytes(piece);
    parts.push(piece);
    return bytes <= maxBytes;
  };
  for (const match of text.matchAll(PLACEHOLDER)) {
    const value = lookup(data, match[1].trim());
    if (!add(text.slice(at, match.index)) || !add(value === undefined || value === null ? match[0] : valueAsText(value))) return null;
    at = match.index + match[0].length;
  }
  return add(text.slice(at)) ? parts.join('') : null;
}

/** The element's barcode value: `value`, else `text`, with placeholders filled; throws past its bound. */
export function barcodeValue(element: JsonObject, data: JsonObject): string {
  const raw = element.value ?? element.text;
  if (raw === undefined || raw === null) return '';
  const value = fillPlaceholdersWithin(valueAsText(raw), data, MAX_BARCODE_VALUE_BYTES);
  if (value === null) throw new Error(`barcode value exceeds ${MAX_BARCODE_VALUE_BYTES} UTF-8 bytes`);
  return value;
}
