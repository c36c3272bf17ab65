// The barcode value of a pack or box from a barcode template's field list: each field adds its
// part (constants, application identifiers, fixed-point weights, dates, padded numbers, extra
// data). A field that cannot be processed adds nothing; the builder never fails.

export type BarcodeField = Record<string, unknown>;
export type BarcodeData = Record<string, unknown>;

const WEIGHT_FIELDS = new Set([
  'weight_netto_pack',
  'weight_brutto_pack',
  'weight_netto_box',
  'weight_brutto_box',
  'weight_netto_pallet',
  'weight_brutto_pallet',
  'weight_brutto_all',
]);

const missing = (value: unknown) => value === undefined || value === null || value === '';

function whole(value: unknown, fallback: number): number {
  if (missing(value)) return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? Math.trunc(number) : fallback;
}

const text = (value: unknown) => (missing(value) ? '' : String(value));

/** value × 10^decimals rounded, left-padded with zeros to `length`; a longer number is kept whole. */
export function fixedPoint(value: unknown, length: number, decimals: number): string {
  if (missing(value)) return '0'.repeat(Math.max(0, length));
  const number = Number(value);
  if (!Number.isFinite(number)) throw new Error('weight is not a number');
  return String(Math.round(number * 10 ** decimals)).padStart(length, '0');
}

function asDate(value: unknown): Date | null {
  if (missing(value)) return null;
  const date = value instanceof Date ? value : new Date(String(value));
  return Number.isNaN(date.getTime()) ? null : date;
}

/** First "yyyy", then first "yy", "dd" and "MM" of the pattern, from the local calendar date. */
export function formatDatePattern(date: Date, pattern: string): string {
  const two = (value: number) => String(value).padStart(2, '0');
  return pattern
    .replace('yyyy', String(date.getFullYear()).padStart(4, '0'))
    .replace('yy', two(date.getFullYear() % 100))
    .replace('dd', two(date.getDate()))
    .replace('MM', two(date.getMonth() + 1));
}

/** GS1 check digit of a body of digits: weights 3, 1, 3, ... from the rightmost digit. */
export function gs1CheckDigit(body: string): number {
  if (!/^\d+$/.test(body)) throw new Error(`check digit body ${body} is not all digits`);
  let sum = 0;
  for (let index = 0; index < body.length; index += 1) sum += Number(body[body.length - 1 - index]) * (index % 2 === 0 ? 3 : 1);
  return (10 - (sum % 10)) % 10;
}

function fieldPart(field: BarcodeField, data: BarcodeData): string {
  const type = text(field.field_type);
  const length = whole(field.length, 0);
  if (type === 'constanta' || type === 'constant') return text(field.value);
  if (type === 'ai') return `(${text(field.value)})`;
  if (type === 'weight') {
    const weight = missing(data.weight) ? (missing(data.weight_netto_pack) ? 0 : data.weight_netto_pack) : data.weight;
    return fixedPoint(weight, whole(field.length, 5), whole(field.decimalPlaces, 3));
  }
  if (WEIGHT_FIELDS.has(type)) return fixedPoint(data[type], whole(field.length, 6), whole(field.decimalPlaces, 3));
  if (type === 'production_date' || type === 'exp_date') {
    const date = asDate(data[type]);
    return date ? formatDatePattern(date, missing(field.dateFormat) ? 'yyMMdd' : String(field.dateFormat)) : '';
  }
  if (type === 'article') {
    const articleLength = whole(field.length, 14);
    const article = text(data.article);
    if (articleLength !== 14) return article.padStart(articleLength, '0');
    const body = article.padStart(13, '0').slice(-13);
    return body + gs1CheckDigit(body);
  }
  if (type === 'batch_number' || type === 'pack_number' || type === 'box_number') {
    const width = [field.length, field.minLength, field.minLeght].map((value) => whole(value, 0)).find((value) => value > 0) ?? 0;
    return text(data[type]).padStart(width, '0');
  }
  if (type === 'pallet_number') return text(data.pallet_number).padStart(length, '0');
  if (type === 'extra_data') {
    const key = text(field.value);
    if (key === '') return '';
    const value = text(data[key]);
    return length > 0 ? value.padStart(length, '0').slice(0, length) : value;
  }
  return '';
}

export function buildBarcodeValue(fields: unknown, data: BarcodeData): string {
  if (!Array.isArray(fields)) return '';
  let value = '';
  for (const field of fields) {
    if (typeof field !== 'object' || field === null) continue;
    try {
      value += fieldPart(field as BarcodeField, data);
    } catch {
      // A field that cannot be processed is left out; the rest of the value still stands.
    }
  }
  return value;
}

function templateStructure(template: unknown): { fields?: unknown; value?: unknown } | null {
  if (typeof template !== 'object' || template === null) return null;
  const structure = (template as { structure?: unknown }).structure;
  try {
    const parsed = typeof structure === 'string' ? JSON.parse(structure) : structure;
    return typeof parsed === 'object' && parsed !== null ? (parsed as { fields?: unknown; value?: unknown }) : null;
  } catch {
    return null;
  }
}

/**
 * The text of a barcode template written as one text with placeholders instead of fields
 * ({"type": "code128", "value": "{{article}}{{weight}}"}), or null.
 */
export function templateText(template: unknown): string | null {
  const parsed = templateStructure(template);
  if (parsed === null || Array.isArray(parsed.fields)) return null;
  return typeof parsed.value === 'string' ? parsed.value : null;
}

/** The field list of a barcode template row (its `structure` text holds `fields`), or null. */
export function templateFields(template: unknown): unknown[] | null {
  if (typeof template !== 'object' || template === null) return null;
  const structure = (template as { structure?: unknown }).structure;
  try {
    const parsed = typeof structure === 'string' ? JSON.parse(structure) : structure;
    const fields = (parsed as { fields?: unknown } | null)?.fields;
    return Array.isArray(fields) ? fields : null;
  } catch {
    return null;
  }
}
