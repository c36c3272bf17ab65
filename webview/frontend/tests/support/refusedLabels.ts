// The templates of tests/support/refused_labels.json, built as the station rasteriser's test
// builds them from the same cases (the page's test expects each case's refusal, its benchmark
// times it), and the pictures and rows such templates are made of.

// A PNG's signature and header chunk claiming a size; enough for the header reader and the
// counting decoder.
export function pngClaiming(width: number, height: number, salt = 0): string {
  const bytes = new Uint8Array(33 + (salt % 7));
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  bytes[32] = salt & 0xff;
  return `data:image/png;base64,${btoa(String.fromCharCode(...bytes))}`;
}

export const many = <T>(count: number, element: (index: number) => T): T[] => Array.from({ length: count }, (_, index) => element(index));
export const rows = (count: number) => many(count, (i) => ({ name: `Позиция ${(i * 7919) % count}`, article: String(i), production_date_batch: `2024-05-${(i % 28) + 1}` }));
// A progressive JPEG's frame header claiming its size, then its last scan (header and a few bytes
// of data) `scans` times: what the rasteriser reads before it decodes.
export function progressiveJpeg(side: number, scans: number): Uint8Array {
  const head = [0xff, 0xd8, 0xff, 0xc2, 0, 11, 8, side >> 8, side & 0xff, side >> 8, side & 0xff, 1, 1, 0x11, 0];
  const scan = [0xff, 0xda, 0, 8, 1, 1, 0, 1, 1, 0x10, 0x3f, 0xff, 0x00, 0x12];
  const bytes = new Uint8Array(head.length + scan.length * scans + 2);
  bytes.set(head);
  for (let i = 0; i < scans; i += 1) bytes.set(scan, head.length + i * scan.length);
  bytes.set([0xff, 0xd9], bytes.length - 2);
  return bytes;
}

export interface RefusedCase {
  name: string;
  refusal: string | null;
  document?: Record<string, unknown>;
  jpegScans?: number;
  columns?: number;
  tableOptions?: Record<string, unknown>;
  placeholders?: number;
  valueChars?: number;
  code128Digits?: number;
  element?: Record<string, unknown>;
  count?: number;
  times?: Record<string, number>;
  picture?: { width: number; height: number; distinct?: boolean };
  large?: boolean;
  data?: Record<string, unknown>;
  rows?: number;
  dataKeys?: number;
}

/** `value` with "{i}" in each of its strings standing for `index`. */
function indexed(value: unknown, index: number): unknown {
  if (typeof value === 'string') return value.replaceAll('{i}', String(index));
  if (Array.isArray(value)) return value.map((member) => indexed(member, index));
  if (value !== null && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([key, member]) => [key, indexed(member, index)]));
  return value;
}

/** The data of a shared case, as the station's rasteriser test builds it. */
function refusedData(c: RefusedCase): Record<string, unknown> {
  const data: Record<string, unknown> = { ...c.data };
  if (c.valueChars !== undefined) data.x = 'x'.repeat(c.valueChars);
  if (c.rows !== undefined) data.items = rows(c.rows);
  for (let i = 0; i < (c.dataKeys ?? 0); i += 1) data[`key${i}`] = i;
  return data;
}

/** The document of a shared case, as the station's rasteriser test builds it. */
export function refusedLabel(c: RefusedCase): { doc: Record<string, unknown>; data: Record<string, unknown> } {
  const mm = (elements: unknown[], width = 58, height = 40) => ({ widthMm: width, heightMm: height, canvas: { width, height }, elements });
  const side = 375.4;
  const data = refusedData(c);
  if (c.document !== undefined) return { doc: c.document, data };
  if (c.element !== undefined) {
    const element: Record<string, unknown> = { ...c.element };
    for (const [key, times] of Object.entries(c.times ?? {})) element[key] = String(element[key]).repeat(times);
    const { picture } = c;
    const elements = many(c.count ?? 1, (i) => ({
      ...(indexed(element, i) as Record<string, unknown>),
      ...(picture ? { imageData: pngClaiming(picture.width, picture.height, picture.distinct ? i : 0) } : {}),
    }));
    return { doc: c.large ? mm(elements, side, side) : mm(elements), data };
  }
  if (c.jpegScans !== undefined) {
    const bytes = progressiveJpeg(2000, c.jpegScans);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { doc: mm([{ id: 'scans', type: 'image', imageData: `data:image/jpeg;base64,${btoa(binary)}`, x: 0, y: 0, w: 375, h: 375 }], side, side), data };
  }
  if (c.columns !== undefined) {
    return { doc: mm([{ id: 'wide', type: 'table', x: 0, y: 0, w: 58, h: 40, columns: many(c.columns, (i) => ({ key: `c${i}` })), ...c.tableOptions }]), data };
  }
  if (c.placeholders !== undefined) {
    return { doc: mm([{ id: 'names', type: 'text', x: 0, y: 0, w: 58, h: 40, text: '{{x}}'.repeat(c.placeholders) }]), data };
  }
  return { doc: mm([{ id: 'long', type: 'barcode', barcodeType: 'code128', x: 0, y: 0, w: 150, h: 30, value: '7'.repeat(c.code128Digits ?? 0) }], 150, 40), data };
}

