// The calibration label of the printer diagnostics: a frame, centre lines, ticks every 10 mm,
// texts, a Code 128 and a QR code, laid out for one exact physical size.

import type { PrinterConfig, PrinterRole } from '../../shared/printerRoles';

export const MIN_SIZE_MM = 20;
export const MAX_SIZE_MM = 500;

/** An entered size in millimetres: clamped to 20..500, anything that is no number becomes 20. */
export function clampSizeMm(value: unknown): number {
  const number = typeof value === 'number' ? value : Number.parseFloat(String(value));
  if (!Number.isFinite(number)) return MIN_SIZE_MM;
  return Math.min(MAX_SIZE_MM, Math.max(MIN_SIZE_MM, number));
}

const lower = (value: unknown) => (typeof value === 'string' ? value.toLowerCase() : '');

/** Whether this configuration prints on a page sheet rather than a label roll. */
export function printsOnPage(role: PrinterRole, config: PrinterConfig | undefined): boolean {
  if (!config) return false;
  if (lower(config.printTarget) === 'page-sheet') return true;
  return role === 'palletPrinter' && (lower(config.connection) === 'windows_driver' || lower(config.protocol) === 'browser');
}

const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

export interface SizeMm {
  widthMm: number;
  heightMm: number;
}

export function defaultSize(role: PrinterRole, config: PrinterConfig | undefined): SizeMm {
  if (config && positive(config.widthMm) && positive(config.heightMm)) {
    return { widthMm: config.widthMm, heightMm: config.heightMm };
  }
  return role === 'palletPrinter' && printsOnPage(role, config) ? { widthMm: 210, heightMm: 297 } : { widthMm: 58, heightMm: 40 };
}

export const INITIAL_SIZES: Record<PrinterRole, SizeMm> = {
  packPrinter: { widthMm: 58, heightMm: 40 },
  boxPrinter: { widthMm: 58, heightMm: 40 },
  palletPrinter: { widthMm: 210, heightMm: 297 },
};

export interface CalibrationElement {
  id: string;
  type: 'rect' | 'text' | 'barcode';
  x: number;
  y: number;
  w: number;
  h: number;
  [key: string]: unknown;
}

export interface CalibrationDoc {
  name: string;
  dpi: number;
  widthMm: number;
  heightMm: number;
  canvas: { width: number; height: number; widthCm: number; heightCm: number; labelType: 'pallet' | 'label' };
  elements: CalibrationElement[];
}

const black = (id: string, x: number, y: number, w: number, h: number): CalibrationElement => ({
  id,
  type: 'rect',
  x,
  y,
  w,
  h,
  fill: '#000000',
  backgroundColor: '#000000',
});

const text = (id: string, x: number, y: number, w: number, h: number, content: string, fontSize: number, bold = false): CalibrationElement => ({
  id,
  type: 'text',
  x,
  y,
  w,
  h,
  text: content,
  fontSize,
  fontWeight: bold ? 'bold' : 'normal',
  textAlign: 'center',
  verticalAlign: 'middle',
  color: '#000000',
});

export function buildCalibrationDoc(
  role: PrinterRole,
  config: PrinterConfig | undefined,
  size: { widthMm?: number; heightMm?: number },
  nowMs: number,
): CalibrationDoc {
  const W = clampSizeMm(size.widthMm ?? 58);
  const H = clampSizeMm(size.heightMm ?? 40);
  const dpi = typeof config?.dpi === 'number' && config.dpi > 0 ? config.dpi : 203;
  const C = Math.min(1400, Math.max(400, Math.round((1000 * H) / W)));
  const m = Math.max(12, Math.round(Math.min(1000, C) * 0.025));
  const elements: CalibrationElement[] = [
    black('border-top', m, m, 1000 - 2 * m, 4),
    black('border-bottom', m, C - m - 4, 1000 - 2 * m, 4),
    black('border-left', m, m, 4, C - 2 * m),
    black('border-right', 1000 - m - 4, m, 4, C - 2 * m),
    black('center-v', 500, m, 2, C - 2 * m),
    black('center-h', m, Math.round(C / 2), 1000 - 2 * m, 2),
  ];
  const fx = (1000 - 2 * m) / W;
  const fy = (C - 2 * m) / H;
  for (let k = 10; k < W; k += 10) {
    const x = Math.round(m + k * fx);
    elements.push(black(`tick-x-top-${k}`, x, m, 2, 22), black(`tick-x-bottom-${k}`, x, C - m - 22, 2, 22));
  }
  for (let k = 10; k < H; k += 10) {
    const y = Math.round(m + k * fy);
    elements.push(black(`tick-y-left-${k}`, m, y, 22, 2), black(`tick-y-right-${k}`, 1000 - m - 22, y, 22, 2));
  }
  const q = Math.max(100, Math.min(220, Math.round(C * 0.24)));
  elements.push(
    text('title', m + 28, m + 28, 1000 - 2 * m - 56, 58, 'MORVENKAST / КАЛИБРОВКА', 32, true),
    text('meta', m + 28, m + 88, 1000 - 2 * m - 56, 38, `${role} · ${W} × ${H} mm · ${dpi} DPI`, 21),
    text('chars', m + 32, Math.round(C * 0.29), 1000 - 2 * m - 64, 48, 'ABC abc 0123456789 · АБВ абв · ÄÖÜ', 25),
    {
      id: 'code128',
      type: 'barcode',
      x: m + 48,
      y: Math.round(C * 0.55),
      w: Math.max(260, 1000 - 2 * m - q - 120),
      h: Math.max(95, Math.round(C * 0.2)),
      barcodeType: 'code128',
      value: `MK${String(nowMs).slice(-10)}`,
      showText: true,
    },
    {
      id: 'qr',
      type: 'barcode',
      x: 1000 - m - q - 38,
      y: Math.round(C * 0.52),
      w: q,
      h: q,
      barcodeType: 'qrcode',
      value: `MK|${role}|${W}x${H}|${dpi}`,
      showText: false,
    },
    text('footer', m + 28, C - m - 62, 1000 - 2 * m - 56, 34, 'Углы · центр · штрихи каждые 10 мм', 18),
  );
  return {
    name: 'Morvenkast printer calibration',
    dpi,
    widthMm: W,
    heightMm: H,
    canvas: { width: 1000, height: C, widthCm: W / 10, heightCm: H / 10, labelType: printsOnPage(role, config) ? 'pallet' : 'label' },
    elements,
  };
}
