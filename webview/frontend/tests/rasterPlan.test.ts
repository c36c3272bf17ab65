import { describe, expect, it } from 'vitest';
import { checkRenderRequest, labelGeometry } from '../src/print/raster/geometry';
import { normalizeWebviewImageSource } from '../src/print/raster/imageSource';
import { collectNativeZplBarcodeCommands, collectNativeZplBarcodePlans } from '../src/print/raster/nativeZpl';
import { fillPlaceholders } from '../src/print/raster/placeholders';
import { barcodeValueMismatch, fallbackSymbology, needsInputParsing, symbologyFor } from '../src/print/raster/symbology';
import { rowsThatFit, tableRows } from '../src/print/raster/tableRows';
import { blockTop, fontSpec, wrapLines } from '../src/print/raster/textLayout';
import { isBlack, packMonochrome } from '../src/print/raster/threshold';

const canvas = { width: 400, height: 300 };
const request = (doc: Record<string, unknown>, config: Record<string, unknown> = {}, data: Record<string, unknown> = {}) => ({
  config,
  doc: { canvas, elements: [], ...doc },
  data,
});

describe('label geometry', () => {
  it('turns millimetres into dots at the printer resolution', () => {
    const g = labelGeometry(checkRenderRequest(request({ widthMm: 58, heightMm: 40 }, { dpi: 203 })).request);
    expect([g.widthDots, g.heightDots, Math.ceil(g.widthDots / 8)]).toEqual([464, 320, 58]);
    expect(g.scaleX).toBeCloseTo(464 / 400);
  });

  it('takes a canvas without sizes as 96 dpi design units', () => {
    const g = labelGeometry(checkRenderRequest(request({}, { dpi: 203 })).request);
    expect(g.widthMm).toBeCloseTo(105.83, 2);
    expect(g.heightMm).toBeCloseTo(79.38, 2);
  });

  it('prefers the document size, then the configuration, then the canvas centimetres', () => {
    const g = labelGeometry(
      checkRenderRequest(request({ canvas: { ...canvas, widthCm: 10, heightCm: 5 }, heightMm: 30 }, { dpi: 300, widthMm: 50 }))
        .request,
    );
    expect([g.widthMm, g.heightMm]).toEqual([50, 30]);
  });

  const refusals: Array<{ name: string; req: unknown; error: string }> = [
    { name: 'dpi 250', req: request({ widthMm: 58, heightMm: 40 }, { dpi: 250 }), error: 'unsupported printer DPI: 250' },
    { name: 'design dpi taken as printer dpi', req: request({ canvas: { ...canvas, dpi: 96 } }), error: 'unsupported printer DPI: 96' },
    { name: 'zero canvas', req: request({ canvas: { width: 0, height: 300 }, widthMm: 58, heightMm: 40 }), error: 'label dimensions and canvas dimensions must be positive' },
    { name: 'too many dots', req: request({ widthMm: 400, heightMm: 400 }, { dpi: 600 }), error: 'bitmap fallback exceeds 9000000 pixels' },
    { name: 'elements only under objects', req: { config: {}, doc: { canvas, objects: [] }, data: {} }, error: 'label document has no elements array' },
    { name: '1025 elements', req: request({ elements: new Array(1025).fill({ type: 'rect' }) }), error: 'label elements exceed 1024 items' },
    { name: 'element not an object', req: request({ elements: [[]] }), error: 'label element must be an object' },
    { name: 'data as a list', req: { config: {}, doc: { canvas, elements: [] }, data: [] }, error: 'label data must be an object' },
  ];
  for (const { name, req, error } of refusals) {
    it(`refuses ${name}`, () => {
      expect(() => labelGeometry(checkRenderRequest(req).request)).toThrow(error);
    });
  }
});

describe('placeholders and symbologies', () => {
  it('fills names with blanks and other case, and leaves unknown names', () => {
    expect(fillPlaceholders('{{ Weight }} kg {{missing}} {{n}}', { weight: 1.25, n: 0 })).toBe('1.25 kg {{missing}} 0');
  });

  it('maps document barcode types to renderer symbologies', () => {
    const cases: Array<[unknown, string]> = [
      ['21', 'ean13'], [' EAN-13 ', 'ean13'], ['ean13_kz', 'ean13'], ['23', 'code128'], ['EAN128', 'gs1-128'],
      ['upc', 'upca'], ['gs-1', 'gs1qrcode'], ['dm', 'datamatrix'], ['ITF-14', 'interleaved2of5'],
      ['databar', 'databarexpandedstacked'], ['aztec', 'azteccode'], ['', 'code128'], [undefined, 'code128'], ['Rss14', 'rss14'],
    ];
    for (const [type, symbology] of cases) expect(symbologyFor(type)).toBe(symbology);
  });

  it('parses escapes for GS1 symbologies and AI values, and falls back to plainer symbologies', () => {
    expect(needsInputParsing('code128', '(01)123')).toBe(true);
    expect(needsInputParsing('code128', '0123')).toBe(false);
    expect(needsInputParsing('gs1datamatrix', '0104600')).toBe(true);
    expect([fallbackSymbology('gs1-128'), fallbackSymbology('gs1qrcode'), fallbackSymbology('gs1datamatrix')]).toEqual([
      'code128', 'qrcode', 'datamatrix',
    ]);
  });
});

describe('native ZPL barcode plans', () => {
  const barcodeDoc = (element: Record<string, unknown>) =>
    request({ canvas: { width: 464, height: 320 }, widthMm: 58, heightMm: 40, elements: [element] }, { dpi: 203 }, {
      code: '0123456789',
      ean: '4600000000008',
    });

  it('centres a Code 128 symbol in its box with the widest module that fits', () => {
    const [plan] = collectNativeZplBarcodePlans(barcodeDoc({ type: 'barcode', value: '{{code}}', x: 10, y: 20, w: 400, h: 100 }));
    expect(plan).toMatchObject({ bcid: 'code128', modules: 132, moduleWidth: 3, symbolX: 12, symbolWidth: 396, barHeight: 100 });
    expect(plan.command).toBe('^FO12,20^BY3,3.0,100^BCN,100,N,N,N^FD0123456789^FS\n');
  });

  it('keeps room for the human-readable line and honours a smaller module width', () => {
    const [plan] = collectNativeZplBarcodePlans(
      barcodeDoc({ type: 'barcode', barcodeType: 'ean13', value: '{{ean}}', w: 300, h: 80, showText: true, moduleWidth: 2 }),
    );
    expect(plan.command).toBe('^FO55,0^BY2,3.0,60^BEN,60,Y,N^FD4600000000008^FS\n');
  });

  it('turns a quarter rotation into orientation R along the box height', () => {
    const [plan] = collectNativeZplBarcodePlans(
      barcodeDoc({ type: 'barcode', barcodeType: 'ean8', value: '4600001', x: 0, y: 0, w: 70, h: 140, rotation: -270 }),
    );
    expect(plan).toMatchObject({ orientation: 'R', moduleWidth: 2, symbolY: 3, symbolHeight: 134, symbolWidth: 70 });
  });

  const unplanned: Array<[string, Record<string, unknown>]> = [
    ['a 45 degree rotation', { type: 'barcode', value: '0123', w: 400, h: 80, rotation: 45 }],
    ['a raster-only symbology', { type: 'barcode', barcodeType: 'qr', value: '0123', w: 400, h: 80 }],
    ['an EAN-13 of 11 digits', { type: 'barcode', barcodeType: 'ean13', value: '46000000000', w: 400, h: 80 }],
    ['a value with a caret', { type: 'barcode', value: 'A^B', w: 400, h: 80 }],
    ['an unresolved value', { type: 'barcode', value: '{{nothing}}', w: 400, h: 80 }],
    ['a box narrower than the modules', { type: 'barcode', value: '0123456789', w: 100, h: 80 }],
    ['a text element', { type: 'text', value: '0123', w: 400, h: 80 }],
  ];
  for (const [name, element] of unplanned) {
    it(`has no plan for ${name}`, () => {
      expect(collectNativeZplBarcodeCommands(barcodeDoc(element))).toEqual([]);
    });
  }

  // A printer computes the EAN-13 check digit itself and pads an odd ITF value with a 0: such a
  // label would carry another value than the document's, so it is refused.
  const refused: Array<[string, string, string]> = [
    ['ean13', '4600000000001', 'barcode b: EAN-13 check digit is 1, expected 8'],
    ['21', '{{ean}}', 'barcode b: EAN-13 check digit is 0, expected 8'],
    ['itf14', '1540014128876', 'barcode b: ITF value has an odd number of digits (13)'],
    // The printer's own command keeps the limits a drawn bitmap keeps, in the same words.
    ['code128', '1'.repeat(81), 'barcode code128 exceeds its 80-byte limit'],
    ['code128', '1'.repeat(200), 'barcode code128 exceeds its 80-byte limit'],
  ];
  for (const [barcodeType, value, message] of refused) {
    it(`refuses ${barcodeType} ${value}`, () => {
      const doc = request(
        { canvas: { width: 464, height: 320 }, widthMm: 58, heightMm: 40, elements: [{ id: 'b', type: 'barcode', barcodeType, value, w: 400, h: 80 }] },
        { dpi: 203 },
        { ean: '4600000000000' },
      );
      expect(() => collectNativeZplBarcodePlans(doc)).toThrow(message);
    });
  }

  it('leaves values the printer prints as they stand', () => {
    const cases: Array<[string, string]> = [
      ['ean13', '4600000000008'],
      ['ean13', '460000000000'],
      ['interleaved2of5', '15400141288763'],
      ['ean13', '46000000000X'],
      ['code128', '123'],
    ];
    for (const [symbology, value] of cases) expect(barcodeValueMismatch(symbology, value)).toBeNull();
    const longest = request(
      { canvas: { width: 464, height: 320 }, widthMm: 58, heightMm: 40, elements: [{ id: 'b', type: 'barcode', value: '1'.repeat(80), w: 2000, h: 80 }] },
      { dpi: 203 },
      {},
    );
    expect(collectNativeZplBarcodeCommands(longest)).toHaveLength(1);
  });
});

describe('threshold and packing', () => {
  it('puts the black boundary at luminance 180 and ignores transparent dots', () => {
    expect(isBlack(0xb4, 0xb4, 0xb4, 255)).toBe(false);
    expect(isBlack(0xb3, 0xb3, 0xb3, 255)).toBe(true);
    expect(isBlack(0, 0, 0, 32)).toBe(false);
    expect(isBlack(0, 0, 0, 33)).toBe(true);
  });

  it('packs the leftmost dot into the high bit and leaves the row tail clear', () => {
    const width = 10;
    const rgba = new Uint8ClampedArray(width * 4).fill(255);
    for (const x of [0, 8, 9]) rgba.set([0, 0, 0, 255], x * 4);
    expect(Array.from(packMonochrome(rgba, width, 1))).toEqual([0x80, 0xc0]);
  });
});

describe('text, tables and image sources', () => {
  const measure = (text: string) => text.length * 10;

  it('wraps word by word and keeps a long word whole', () => {
    expect(wrapLines('aa bb cc\nverylongword x', 55, measure)).toEqual(['aa bb', 'cc', 'verylongword', 'x']);
    expect(blockTop('bottom', 10, 100, 30)).toBe(80);
    expect(blockTop(undefined, 10, 100, 30)).toBe(45);
  });

  it('builds the font from weight, style and family', () => {
    expect(fontSpec({ fontWeight: 'bold', fontStyle: 'italic', fontFamily: '"Roboto"' }, 20)).toBe('italic bold 20px "Roboto", Arial, sans-serif');
    expect(fontSpec({ fontWeight: 450, fontFamily: 'Inter, serif' }, 8)).toBe('400 8px Inter, serif');
  });

  it('sorts, limits and drops rows that do not fit', () => {
    const items = [{ name: 'Яблоко' }, { name: 'абрикос' }, { name: 'Банан' }];
    expect(tableRows(items, 'name', 0).map((row) => row.name)).toEqual(['абрикос', 'Банан', 'Яблоко']);
    expect(tableRows(items, undefined, 2)).toHaveLength(2);
    expect(tableRows('none', 'name', 0)).toEqual([]);
    expect(rowsThatFit(20, 0, 20, 110)).toBe(5);
  });

  it('turns bare Base64 into data URLs by its first bytes and keeps addresses', () => {
    const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB';
    expect(normalizeWebviewImageSource(`  ${png.slice(0, 16)}\n${png.slice(16)} `)).toBe(`data:image/png;base64,${png}`);
    expect(normalizeWebviewImageSource('/9j/4AAQSkZJRgABAQEASABIAAD/2wBD')).toMatch(/^data:image\/jpeg;base64,/);
    expect(normalizeWebviewImageSource('PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53')).toMatch(/^data:image\/svg\+xml;base64,/);
    expect(normalizeWebviewImageSource('HTTPS://example.test/a.png')).toBe('HTTPS://example.test/a.png');
    expect(normalizeWebviewImageSource('short')).toBe('short');
  });
});
