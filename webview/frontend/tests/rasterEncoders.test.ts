import { describe, expect, it } from 'vitest';
import { bytesToBase64 } from '../src/print/encoders/bytes';
import { encodeCpclBitmap } from '../src/print/encoders/cpcl';
import { bitmapFingerprint, encodeDplBitmap, encodeDplBmp } from '../src/print/encoders/dpl';
import { encodeEplBitmap } from '../src/print/encoders/epl';
import { encodePortableRaster } from '../src/print/encoders/portableRaster';
import { encodeSbplBitmap } from '../src/print/encoders/sbpl';
import { encodeTsplBitmap } from '../src/print/encoders/tspl';
import { compressZplBitmap, encodeZplBitmap } from '../src/print/encoders/zpl';
import type { MonoBitmap } from '../src/print/raster/monoBitmap';

function bitmap(widthDots: number, heightDots: number, fill?: (row: number, column: number) => number): MonoBitmap {
  const bytesPerRow = Math.ceil(widthDots / 8);
  const mono = new Uint8Array(bytesPerRow * heightDots);
  if (fill) {
    for (let row = 0; row < heightDots; row += 1) {
      for (let column = 0; column < bytesPerRow; column += 1) mono[row * bytesPerRow + column] = fill(row, column);
    }
  }
  return { widthDots, heightDots, bytesPerRow, mono, renderMs: 0 };
}

const text = (bytes: Uint8Array) => {
  let out = '';
  for (let start = 0; start < bytes.length; start += 8192) out += String.fromCharCode(...bytes.subarray(start, start + 8192));
  return out;
};
const row = (...bytes: number[]) => Uint8Array.from(bytes);

describe('ZPL graphic compression', () => {
  const cases: Array<{ name: string; mono: Uint8Array; bytesPerRow: number; height: number; expected: string }> = [
    { name: 'blank rows and a repeat', mono: new Uint8Array(4), bytesPerRow: 2, height: 2, expected: ',:' },
    { name: 'left half black', mono: row(0xff, 0x00), bytesPerRow: 2, height: 1, expected: 'HFH0' },
    { name: 'single byte stays', mono: row(0x0f), bytesPerRow: 1, height: 1, expected: '0F' },
    { name: 'solid row', mono: row(0xff, 0xff), bytesPerRow: 2, height: 1, expected: '!' },
    { name: 'alternating digits', mono: new Uint8Array(30).fill(0x0f), bytesPerRow: 30, height: 1, expected: '0F'.repeat(30) },
    { name: 'run of 45', mono: Uint8Array.from([...new Array(22).fill(0x11), 0x12]), bytesPerRow: 23, height: 1, expected: 'hK12' },
    { name: 'run of 400', mono: new Uint8Array(200).fill(0x11), bytesPerRow: 200, height: 1, expected: 'z1' },
    { name: 'run of 401', mono: Uint8Array.from([...new Array(200).fill(0x11), 0x12]), bytesPerRow: 201, height: 1, expected: 'zG12' },
    { name: 'run of 2 and 19', mono: Uint8Array.from([0xab, ...new Array(9).fill(0x33), 0x3c]), bytesPerRow: 11, height: 1, expected: 'ABY3C' },
    {
      name: 'repeat compares uncompressed rows, never crosses rows',
      mono: row(0x00, 0x01, 0x00, 0x01, 0x10, 0x00),
      bytesPerRow: 2,
      height: 3,
      expected: 'I01:1I0',
    },
  ];
  for (const testCase of cases) {
    it(testCase.name, () => {
      expect(compressZplBitmap(testCase.mono, testCase.bytesPerRow, testCase.height)).toBe(testCase.expected);
    });
  }
});

describe('ZPL stream', () => {
  it('wraps the graphic without optional settings and ends with ^XZ', () => {
    const stream = text(encodeZplBitmap(bitmap(16, 2), {}));
    expect(stream).toBe('^XA\n^PW16\n^LL2\n^PON\n^FO0,0^GFA,4,4,2,,:^FS\n^XZ');
  });

  it('adds darkness, speed and the native barcode commands after the graphic', () => {
    const commands = ['^FO2,0^BY3,3.0,80^BCN,80,N,N,N^FD0123456789^FS\n'];
    const stream = text(encodeZplBitmap(bitmap(8, 1, () => 0x80), { darkness: 25, printSpeed: 4 }, commands));
    expect(stream).toBe(
      '^XA\n^PW8\n^LL1\n^PON\n^MD25\n^PR4\n^FO0,0^GFA,1,1,1,80^FS\n^FO2,0^BY3,3.0,80^BCN,80,N,N,N^FD0123456789^FS\n^XZ',
    );
  });

  it('refuses a graphic beyond 16 MiB and accepts a 10,000-dot wide label', () => {
    expect(() => encodeZplBitmap(bitmap(8 * 2100, 4100, (r, c) => ((r + c) % 2 === 0 ? 0x12 : 0x34)), {})).toThrow(
      'ZPL bitmap exceeds 16777216 bytes',
    );
    expect(text(encodeZplBitmap(bitmap(10_000, 2), {}))).toContain('^GFA,2500,2500,1250,,:^FS');
  });
});

describe('TSPL stream', () => {
  it('uses default density 8, speed 4 and a 2 mm gap, and sends the raw rows', () => {
    const stream = encodeTsplBitmap(bitmap(464, 320), { dpi: 203 });
    const head = 'SIZE 58.06 mm,40.04 mm\r\nGAP 2 mm,0 mm\r\nSPEED 4\r\nDENSITY 8\r\nCLS\r\nBITMAP 0,0,58,320,0,';
    expect(text(stream.subarray(0, head.length))).toBe(head);
    expect(stream.length).toBe(head.length + 58 * 320 + '\r\nPRINT 1,1\r\n'.length);
    expect(text(stream.subarray(stream.length - 13))).toBe('\r\nPRINT 1,1\r\n');
  });

  const settings: Array<{ config: Record<string, unknown>; lines: string[] }> = [
    { config: { gapMm: 2.5, printSpeed: 20, darkness: 30 }, lines: ['GAP 2.5 mm,0 mm', 'SPEED 12', 'DENSITY 15'] },
    { config: { gapMm: -1, printSpeed: 0.2, darkness: 3 }, lines: ['GAP 0 mm,0 mm', 'SPEED 1', 'DENSITY 2'] },
    { config: { darkness: 0 }, lines: ['DENSITY 0'] },
  ];
  for (const { config, lines } of settings) {
    it(`limits ${JSON.stringify(config)}`, () => {
      const stream = text(encodeTsplBitmap(bitmap(8, 1), config));
      for (const line of lines) expect(stream).toContain(`\r\n${line}\r\n`);
    });
  }

  it('refuses a stream beyond 16 MiB', () => {
    expect(() => encodeTsplBitmap(bitmap(8 * 4096, 4096), {})).toThrow('TSPL bitmap exceeds 16777216 bytes');
  });
});

describe('EPL and CPCL streams', () => {
  it('writes EPL with the gap in dots and the raw rows', () => {
    const stream = text(encodeEplBitmap(bitmap(16, 2, (r) => (r === 0 ? 0xf0 : 0x0f)), { dpi: 203 }));
    expect(stream).toBe('N\nq16\nQ2,16\nGW0,0,2,2,\xf0\xf0\x0f\x0f\nP1\n');
  });

  it('writes CPCL with hexadecimal rows and a rounded dpi', () => {
    const stream = text(encodeCpclBitmap(bitmap(12, 2, (r, c) => (r * 2 + c) * 0x11), { dpi: 300.4 }));
    expect(stream).toBe('! 0 300 300 2 1\r\nPAGE-WIDTH 12\r\nEG 2 2 0 0 00112233\r\nFORM\r\nPRINT\r\n');
  });

  it('refuses streams beyond 16 MiB with the language name', () => {
    expect(() => encodeEplBitmap(bitmap(8 * 4096, 4096), {})).toThrow('EPL raster must contain 1..16777216 bytes');
    expect(() => encodeCpclBitmap(bitmap(8 * 4096, 2048), {})).toThrow('CPCL raster must contain 1..16777216 bytes');
  });
});

describe('DPL stream', () => {
  const referenceFnv = (bytes: number[]) =>
    bytes.reduce((hash, byte) => Number((BigInt((hash ^ byte) >>> 0) * 16777619n) % 4294967296n), 2166136261);

  it('stores a grey BMP with padded bottom-up rows', () => {
    const image = bitmap(10, 2, (r, c) => (r === 0 && c === 0 ? 0x80 : 0));
    const bmp = encodeDplBmp(image, { dpi: 203 });
    const view = new DataView(bmp.buffer);
    expect(text(bmp.subarray(0, 2))).toBe('BM');
    expect(view.getUint32(2, true)).toBe(1078 + 24);
    expect(view.getUint32(10, true)).toBe(1078);
    expect([view.getUint32(14, true), view.getInt32(18, true), view.getInt32(22, true)]).toEqual([40, 10, 2]);
    expect([view.getUint16(26, true), view.getUint16(28, true), view.getUint32(34, true)]).toEqual([1, 8, 24]);
    expect([view.getInt32(38, true), view.getUint32(46, true), view.getUint32(50, true)]).toEqual([7992, 256, 2]);
    expect(Array.from(bmp.subarray(54 + 4 * 200, 54 + 4 * 201))).toEqual([200, 200, 200, 0]);
    const bottomRow = Array.from(bmp.subarray(1078, 1078 + 12));
    const topRow = Array.from(bmp.subarray(1078 + 12, 1078 + 24));
    expect(bottomRow).toEqual(new Array(12).fill(255));
    expect(topRow).toEqual([0, ...new Array(11).fill(255)]);
  });

  it('names the image by its FNV-1a fingerprint and prints it once', () => {
    const image = bitmap(9, 1, () => 0xc3);
    const fingerprint = referenceFnv([0xc3, 0xc3, 9, 0, 0, 0, 1, 0, 0, 0]);
    expect(bitmapFingerprint(image)).toBe(fingerprint);
    const name = `MK${fingerprint.toString(16).toUpperCase().padStart(8, '0')}`;
    const stream = encodeDplBitmap(image, {});
    const bmp = encodeDplBmp(image, {});
    const head = `\x02xD${name}\r\x02IDb${name}\r`;
    const tail = `\r\x02L\rD11\r1Y1100000000000${name}\rQ0001\rE\r`;
    expect(text(stream)).toBe(head + text(bmp) + tail);
  });

  it('refuses dimensions beyond 9,999 dots', () => {
    expect(() => encodeDplBitmap(bitmap(10_000, 2), {})).toThrow('DPL raster dimensions must be in 1..9999 dots');
  });
});

describe('SBPL stream', () => {
  it('cuts a 10 x 10 bitmap into 2 x 2 blocks with zero rows below the bitmap', () => {
    const image = bitmap(10, 10, (r, c) => (c === 0 ? r + 1 : 0xc0));
    const stream = text(encodeSbplBitmap(image));
    const blocks = '0102030405060708' + 'C0C0C0C0C0C0C0C0' + '090A000000000000' + 'C0C0000000000000';
    expect(stream).toBe(`\x1bA\x1bA100100010\x1bH0000\x1bV0000\x1bGH002002${blocks}\x1bQ1\x1bZ`);
  });

  it('refuses dimensions beyond the command bounds', () => {
    expect(() => encodeSbplBitmap(bitmap(10_000, 2))).toThrow('SBPL raster dimensions exceed command bounds');
  });
});

describe('portable raster entry and Base64', () => {
  it('encodes "image" as ZPL and has no stream for other protocols', () => {
    expect(text(encodePortableRaster('image', bitmap(8, 1), {})!)).toMatch(/^\^XA/);
    expect(encodePortableRaster('browser', bitmap(8, 1), {})).toBeNull();
  });

  it('matches standard Base64 across chunk boundaries', () => {
    const bytes = Uint8Array.from({ length: 70_001 }, (_, index) => (index * 31) & 0xff);
    const decoded = atob(bytesToBase64(bytes));
    expect(Uint8Array.from(decoded, (char) => char.charCodeAt(0))).toEqual(bytes);
    expect([bytesToBase64(Uint8Array.from([77, 97, 110])), bytesToBase64(Uint8Array.from([77, 97]))]).toEqual(['TWFu', 'TWE=']);
  });
});
