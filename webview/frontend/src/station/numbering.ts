// Pack and box numbers as shown and printed: the station prefix, a minimum length from the label
// document, or the station's numbering rule.

import type { JsonObject, NumberingRule } from './stationTypes';

const TEXT_TYPES = new Set(['text', 'i-text', 'textbox']);

function elementsOf(doc: JsonObject | null): JsonObject[] {
  if (!doc) return [];
  const list = Array.isArray(doc.elements) ? doc.elements : Array.isArray(doc.objects) ? doc.objects : [];
  return list.filter((element): element is JsonObject => typeof element === 'object' && element !== null);
}

const compact = (value: unknown) => (typeof value === 'string' ? value.replace(/\s+/g, '') : '');

/** `minLength` (else `minLeght`) of the first text, else barcode, element using the placeholder. */
export function placeholderMinLength(doc: JsonObject | null, placeholder: string): number {
  const elements = elementsOf(doc);
  const holder =
    elements.find((element) => TEXT_TYPES.has(String(element.type)) && (compact(element.value).includes(placeholder) || compact(element.text).includes(placeholder))) ??
    elements.find((element) => element.type === 'barcode' && compact(element.value).includes(placeholder));
  if (!holder) return 0;
  const length = Number(holder.minLength ?? holder.minLeght);
  return Number.isFinite(length) ? length : 0;
}

export function stationPrefix(stationNumber: number | null): string {
  return stationNumber === null ? '' : String(stationNumber).padStart(2, '0');
}

export function formatStationNumber(
  counter: number,
  doc: JsonObject | null,
  placeholder: '{{pack_number}}' | '{{box_number}}',
  rule: NumberingRule | undefined,
  stationNumber: number | null,
): string {
  const prefix = stationPrefix(stationNumber);
  const minLength = placeholderMinLength(doc, placeholder);
  if (minLength > 0) return prefix + String(counter).padStart(minLength - prefix.length, '0');
  if (rule?.enabled) {
    const rulePrefix = rule.prefix !== undefined ? String(rule.prefix) : prefix;
    return rulePrefix + String(counter).padStart(Number(rule.length) || 0, '0');
  }
  return prefix + String(counter);
}
