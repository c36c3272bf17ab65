// Placeholder filling for texts, barcode values and table cells: "{{ name }}" becomes the data
// value whose key is the name (else the key equal to it ignoring case); unknown names stay.

import type { JsonObject } from './request';

const PLACEHOLDER = /\{\{\s*([^{}]*?)\s*\}\}/g;

export function valueAsText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'object' && value !== null) return JSON.stringify(value);
  return String(value);
}

function lookup(data: JsonObject, name: string): unknown {
  if (Object.prototype.hasOwnProperty.call(data, name)) return data[name];
  const lower = name.toLowerCase();
  const key = Object.keys(data).find((candidate) => candidate.toLowerCase() === lower);
  return key === undefined ? undefined : data[key];
}

export function fillPlaceholders(text: string, data: JsonObject): string {
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    const value = lookup(data, name.trim());
    return value === undefined || value === null ? whole : valueAsText(value);
  });
}

/** The element's barcode value: `value`, else `text`, with placeholders filled. */
export function barcodeValue(element: JsonObject, data: JsonObject): string {
  const raw = element.value ?? element.text;
  return raw === undefined || raw === null ? '' : fillPlaceholders(valueAsText(raw), data);
}
