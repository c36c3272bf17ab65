import { describe, expect, it } from 'vitest';
import { LABEL_WORK_BUDGET, LabelBudget, PAGE_BARCODE_ENCODER_FACTOR, utf8Bytes } from '../src/print/raster/drawingBudget';
import { jpegScanCount } from '../src/print/raster/jpegScans';
// The cases and refusal texts the station rasteriser's own test reads too.
import refusedLabels from '../../../tests/support/refused_labels.json';
import { countingSurface } from './support/countingSurface';
import { many, pngClaiming, progressiveJpeg, type RefusedCase, refusedLabel, rows } from './support/refusedLabels';
import { pictureSize } from '../src/print/raster/pictureSize';
import { dataKeyCount, fillPlaceholders, withIndexedData } from '../src/print/raster/placeholders';
import { paidNativeZplBarcodeCommands, renderWebviewBitmap } from '../src/print/raster/renderBitmap';


// 58 × 40 mm at 203 dpi, and the largest label the rasteriser takes: 150 × 100 mm at 600 dpi.
const small = { canvas: { width: 464, height: 320 }, widthMm: 58, heightMm: 40 };
const large = { canvas: { width: 1500, height: 1000 }, widthMm: 150, heightMm: 100 };
const refusal = (type: string, id: string) => `${type} ${id} takes more drawing than one label may cost`;

interface Case {
  name: string;
  doc: Record<string, unknown>;
  data?: Record<string, unknown>;
  config?: Record<string, unknown>;
  /** The refusal, or null for a label. */
  refused: string | RegExp | null;
  /** At most this many symbols encoded and pictures decoded on the way. */
  encoded?: number;
  decoded?: number;
}

const cases: Case[] = [
  {
    name: '1,024 filled rectangles over the largest label',
    doc: { ...large, elements: many(1024, (i) => ({ id: `r${i}`, type: 'rect', x: 0, y: 0, w: 1500, h: 1000, fill: '#000000' })) },
    config: { dpi: 600 },
    refused: /^rect r\d+ takes more drawing than one label may cost$/,
  },
  {
    name: '1,024 rectangles the width of a rule',
    doc: { ...small, elements: many(1024, (i) => ({ id: `r${i}`, type: 'rect', x: 0, y: i % 300, w: 464, h: 1, fill: '#000000' })) },
    refused: null,
  },
  {
    name: '1,024 QR codes, each of another value',
    doc: { ...small, elements: many(1024, (i) => ({ id: `qr${i}`, type: 'barcode', barcodeType: 'qr', value: `LOT-${i}-{{code}}`, x: 300, y: 10, w: 120, h: 120 })) },
    data: { code: '7' },
    refused: /^barcode qr\d+ takes more drawing than one label may cost$/,
    encoded: 40,
  },
  {
    name: '1,024 QR codes of one value',
    doc: { ...small, elements: many(1024, (i) => ({ id: `qr${i}`, type: 'barcode', barcodeType: 'qr', value: '{{code}}', x: 300, y: 10, w: 120, h: 120 })) },
    data: { code: 'LOT-7' },
    refused: null,
    encoded: 1,
  },
  {
    name: 'one QR code of 2,900 digits',
    doc: { ...small, elements: [{ id: 'big', type: 'barcode', barcodeType: 'qr', value: '1234567890'.repeat(290), x: 0, y: 0, w: 300, h: 300 }] },
    refused: refusal('barcode', 'big'),
    encoded: 0,
  },
  {
    name: '1,024 tables sorted by name over 50,000 items',
    doc: { ...small, elements: many(1024, (i) => ({ id: `t${i}`, type: 'table', sortBy: 'name', x: 0, y: 0, w: 464, h: 320, columns: [{ key: 'name' }, { key: 'article' }] })) },
    data: { items: rows(50_000) },
    refused: /^table t\d+ takes more drawing than one label may cost$/,
  },
  {
    name: '1,024 tables grouped by date over 50,000 items with a column of another case',
    doc: { ...small, elements: many(1024, (i) => ({ id: `t${i}`, type: 'table', sortBy: 'date', x: 0, y: 0, w: 464, h: 320, columns: [{ key: 'NAME' }] })) },
    data: { items: rows(50_000) },
    refused: /^table t\d+ takes more drawing than one label may cost$/,
  },
  {
    name: 'one table over 50,000 items',
    doc: { ...small, elements: [{ id: 'list', type: 'table', sortBy: 'name', x: 0, y: 0, w: 464, h: 320, columns: [{ key: 'name' }] }] },
    data: { items: rows(50_000) },
    refused: null,
  },
  {
    name: '1,024 pictures, each another one of 2,000 × 2,000 pixels',
    doc: { ...small, elements: many(1024, (i) => ({ id: `p${i}`, type: 'image', imageData: pngClaiming(2000, 2000, i), x: 0, y: 0, w: 100, h: 100 })) },
    refused: /^image p\d+ takes more drawing than one label may cost$/,
    decoded: 10,
  },
  {
    name: '1,024 copies of one picture',
    doc: { ...small, elements: many(1024, (i) => ({ id: `p${i}`, type: 'image', imageData: pngClaiming(200, 200), x: 0, y: 0, w: 100, h: 100 })) },
    refused: null,
    decoded: 1,
  },
  {
    name: 'a picture larger than the decoder takes',
    doc: { ...small, elements: [{ id: 'huge', type: 'image', imageData: pngClaiming(9000, 100), x: 0, y: 0, w: 100, h: 100 }] },
    refused: 'decode embedded image: image size 9000x100 exceeds the decoder limit of 8192 per side',
    decoded: 0,
  },
  {
    name: 'a text of two million characters',
    doc: { ...small, elements: [{ id: 'essay', type: 'text', text: 'слово '.repeat(350_000), x: 0, y: 0, w: 464, h: 320, fontSize: 8 }] },
    // Past what one text may hold, as the station's rasteriser says it.
    refused: 'text essay exceeds 1048576 bytes once its placeholders are filled',
  },
  {
    name: '1,024 texts naming a placeholder the 50,000 keys of the data lack',
    doc: { ...small, elements: many(1024, (i) => ({ id: `x${i}`, type: 'text', text: '{{ Missing }}', x: 0, y: 0, w: 100, h: 20 })) },
    data: Object.fromEntries(many(50_000, (i): [string, number] => [`key${i}`, i])),
    refused: /^text x\d+ takes more drawing than one label may cost$/,
  },
  {
    name: 'a pack label of every kind',
    doc: {
      ...small,
      elements: [
        { id: 'title', type: 'text', text: '{{name}}', x: 10, y: 10, w: 300, h: 40, fontSize: 28 },
        { id: 'qr', type: 'barcode', barcodeType: 'qr', value: '{{code}}', x: 330, y: 10, w: 120, h: 120 },
        { id: 'frame', type: 'rect', x: 0, y: 150, w: 464, h: 2, fill: '#000000', borderWidth: 1 },
        { id: 'logo', type: 'image', imageData: pngClaiming(64, 64), x: 10, y: 160, w: 40, h: 40 },
        { id: 'list', type: 'table', x: 60, y: 160, w: 400, h: 150, columns: [{ key: 'name' }] },
      ],
    },
    data: { name: 'Сыр 45%', code: 'LOT-7', items: rows(12) },
    refused: null,
  },
];

describe('the label drawing budget', () => {
  it.each(cases)('$name: a label or a named refusal', async ({ doc, data = {}, config = {}, refused, encoded, decoded }) => {
    const { surface, counts } = countingSurface();
    const drawn = renderWebviewBitmap({ config: { dpi: 203, ...config }, doc, data }, {}, surface);
    if (refused === null) {
      const bitmap = await drawn;
      expect(bitmap.mono.length).toBe(bitmap.bytesPerRow * bitmap.heightDots);
      expect(counts.drawn).toBeGreaterThan(0);
    } else {
      await expect(drawn).rejects.toThrow(refused);
    }
    if (encoded !== undefined) expect(counts.encoded).toBeLessThanOrEqual(encoded);
    if (decoded !== undefined) expect(counts.decoded).toBeLessThanOrEqual(decoded);
  });

  it('prices the page encoder at its factor: a symbol of 450 bytes still fits, one of 550 does not', async () => {
    const qr = (value: string) => ({ ...small, elements: [{ id: 'lot', type: 'barcode', barcodeType: 'qr', value, x: 0, y: 0, w: 300, h: 300 }] });
    await expect(renderWebviewBitmap({ config: { dpi: 203 }, doc: qr('7'.repeat(450)), data: {} }, {}, countingSurface().surface)).resolves.toBeTruthy();
    await expect(renderWebviewBitmap({ config: { dpi: 203 }, doc: qr('7'.repeat(550)), data: {} }, {}, countingSurface().surface)).rejects.toThrow(refusal('barcode', 'lot'));
    expect(PAGE_BARCODE_ENCODER_FACTOR * (8192 + 1024 * 450)).toBeLessThan(LABEL_WORK_BUDGET);
    expect(PAGE_BARCODE_ENCODER_FACTOR * (8192 + 1024 * 550)).toBeGreaterThan(LABEL_WORK_BUDGET);
  });

  it('pays for the barcodes a ZPL printer draws itself as the drawing does', () => {
    const zpl = (value: string, count: number) => ({
      config: { dpi: 203 },
      doc: { ...small, elements: many(count, (i) => ({ id: `c${i}`, type: 'barcode', barcodeType: 'code128', value, x: 0, y: 0, w: 400, h: 100 })) },
      data: Object.fromEntries(many(50_000, (i): [string, number] => [`key${i}`, i])),
    });
    expect(paidNativeZplBarcodeCommands(zpl('LOT-7', 3))).toHaveLength(3);
    expect(() => paidNativeZplBarcodeCommands(zpl('{{ Missing }}', 1024))).toThrow(/^barcode c\d+ takes more drawing than one label may cost$/);
  });

  it('stays spent once a spend fails, and counts text in UTF-8 bytes', () => {
    const budget = new LabelBudget(10);
    expect(budget.spend(6)).toBe(true);
    expect(budget.spend(5)).toBe(false);
    expect(budget.spend(1)).toBe(false);
    expect(budget.exhausted).toBe(true);
    expect([utf8Bytes('abc'), utf8Bytes('слово'), utf8Bytes('€'), utf8Bytes('😀'), utf8Bytes('я'.repeat(5000))]).toEqual([3, 10, 3, 4, 10000]);
  });

  it('finds a placeholder of another case in indexed data as the search in key order does', async () => {
    const data = { Name: 'first', NAME: 'second', name2: 'x' };
    const text = '{{ name }} {{NAME}} {{ nAmE2 }} {{ gone }}';
    expect(withIndexedData(data, () => [fillPlaceholders(text, data), dataKeyCount(data)])).toEqual([fillPlaceholders(text, data), 3]);
    expect(fillPlaceholders(text, data)).toBe('first second x {{ gone }}');
    await withIndexedData(data, async () => undefined);
    (data as Record<string, unknown>).NAME2 = 'later';
    expect(dataKeyCount(data)).toBe(4);
  });

  it('reads the size a picture header claims', () => {
    const bytes = (url: string) => Uint8Array.from(atob(url.split(',')[1]), (c) => c.charCodeAt(0));
    expect(pictureSize(bytes(pngClaiming(640, 480)))).toEqual({ width: 640, height: 480 });
    const gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x20, 0x03, 0x58, 0x02]);
    expect(pictureSize(gif)).toEqual({ width: 800, height: 600 });
    const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0x01, 0xe0, 0x02, 0x80, 3, 0, 0, 0]);
    expect(pictureSize(jpeg)).toEqual({ width: 640, height: 480 });
    expect(pictureSize(new Uint8Array([1, 2, 3]))).toBeNull();
  });
});

/** The case's refusal as a whole-text pattern: "{i}" stands for any element's index. */
const refusalPattern = (refusal: string) => new RegExp(`^${refusal.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replaceAll('\\{i\\}', '\\d+')}$`);

const shared = refusedLabels as { cases: RefusedCase[] };

describe('templates either rasteriser refuses for their content', () => {
  it.each(shared.cases)(
    '$name: refused in the station rasteriser\'s words',
    async (c) => {
      const { doc, data } = refusedLabel(c);
      const { surface, counts } = countingSurface();
      const drawn = renderWebviewBitmap({ config: { dpi: 203, protocol: 'epl' }, doc, data }, {}, surface);
      if (c.refusal === null) await expect(drawn).resolves.toBeTruthy();
      else await expect(drawn).rejects.toThrow(refusalPattern(c.refusal));
      // A single element is refused before the decoder or the encoder ran.
      if (c.refusal !== null && (c.count ?? 1) === 1) expect(counts.decoded + counts.encoded).toBe(0);
    },
    60_000,
  );

  it('counts the scans of a JPEG as a decoder reads them', () => {
    expect([jpegScanCount(progressiveJpeg(16, 1)), jpegScanCount(progressiveJpeg(16, 1000)), jpegScanCount(new Uint8Array([1, 2, 3, 4]))]).toEqual([1, 1000, 0]);
  });
});
