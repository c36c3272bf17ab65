// The in-page label rasteriser: draws a label document with its data on the page's canvas at the
// printer's resolution and reads it back as a monochrome bitmap.

import { renderSymbol } from './barcodeDrawing';
import { labelGeometry, type LabelGeometry } from './geometry';
import { normalizeWebviewImageSource } from './imageSource';
import type { MonoBitmap } from './monoBitmap';
import { nativeZplPlan } from './nativeZpl';
import { barcodeValue, fillPlaceholders, valueAsText } from './placeholders';
import { checkRenderRequest, elementName, type JsonObject, num } from './request';
import { assertBarcodeValuePrintable, symbologyFor } from './symbology';
import { cellText, columnWidths, rowsThatFit, tableColumns, tableRows } from './tableRows';
import { packMonochrome } from './threshold';
import { blockTop, familyName, fontSpec, horizontalAnchor, spanLeft, wrapLines } from './textLayout';

export interface RenderOptions {
  omitNativeZplBarcodes?: boolean;
}

type Context = CanvasRenderingContext2D;
const TEXT_TYPES = new Set(['text', 'i-text', 'textbox']);

async function loadFonts(elements: readonly JsonObject[]): Promise<void> {
  const fonts = document.fonts;
  if (!fonts) return;
  const faces = elements
    .filter((element) => TEXT_TYPES.has(String(element.type)) || element.type === 'table')
    .map((element) => {
      const style = element.fontStyle === 'italic' ? 'italic' : 'normal';
      const weight = element.fontWeight === undefined || element.fontWeight === null ? 'normal' : String(element.fontWeight);
      // A face the page does not have falls back to the next family; that is not an error.
      return fonts.load(`${style} ${weight} 16px "${familyName(element.fontFamily)}"`).catch(() => []);
    });
  await Promise.all(faces);
  await fonts.ready;
}

function decodeImage(source: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('failed to decode label image'));
    image.src = normalizeWebviewImageSource(source);
  });
}

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

function roundedBox(element: JsonObject, g: LabelGeometry): Box {
  return {
    left: Math.round(num(element.x) * g.scaleX),
    top: Math.round(num(element.y) * g.scaleY),
    width: Math.max(1, Math.round(num(element.w) * g.scaleX)),
    height: Math.max(1, Math.round(num(element.h) * g.scaleY)),
  };
}

function plainBox(element: JsonObject, g: LabelGeometry): Box {
  return {
    left: num(element.x) * g.scaleX,
    top: num(element.y) * g.scaleY,
    width: Math.max(1, num(element.w) * g.scaleX),
    height: Math.max(1, num(element.h) * g.scaleY),
  };
}

function drawText(ctx: Context, element: JsonObject, data: JsonObject, g: LabelGeometry): void {
  const box = roundedBox(element, g);
  const size = Math.max(1, num(element.fontSize, 12) * g.scaleY);
  ctx.font = fontSpec(element, size);
  ctx.fillStyle = typeof element.color === 'string' && element.color !== '' ? element.color : '#000000';
  ctx.textBaseline = 'top';
  const text = fillPlaceholders(element.text === undefined || element.text === null ? '' : valueAsText(element.text), data);
  const lines = wrapLines(text, box.width, (line) => ctx.measureText(line).width);
  const lineHeight = 1.2 * size;
  const top = blockTop(element.verticalAlign, box.top, box.height, lines.length * lineHeight);
  const anchor = horizontalAnchor(element.textAlign, box.left, box.width);
  ctx.textAlign = anchor.align;
  const underline = typeof element.textDecoration === 'string' && element.textDecoration.includes('underline');
  const thickness = Math.max(1, g.scaleY);
  lines.forEach((line, index) => {
    const lineTop = top + index * lineHeight;
    ctx.fillText(line, anchor.x, lineTop);
    if (underline) {
      const width = Math.min(ctx.measureText(line).width, box.width);
      ctx.fillRect(spanLeft(anchor, width), lineTop + size + thickness, width, thickness);
    }
  });
}

function drawRect(ctx: Context, element: JsonObject, g: LabelGeometry): void {
  const box = plainBox(element, g);
  const scale = Math.min(g.scaleX, g.scaleY);
  const radius = Math.max(0, Math.min(num(element.borderRadius) * scale, box.width / 2, box.height / 2));
  const { left, top, width, height } = box;
  ctx.beginPath();
  ctx.moveTo(left + radius, top);
  ctx.lineTo(left + width - radius, top);
  ctx.quadraticCurveTo(left + width, top, left + width, top + radius);
  ctx.lineTo(left + width, top + height - radius);
  ctx.quadraticCurveTo(left + width, top + height, left + width - radius, top + height);
  ctx.lineTo(left + radius, top + height);
  ctx.quadraticCurveTo(left, top + height, left, top + height - radius);
  ctx.lineTo(left, top + radius);
  ctx.quadraticCurveTo(left, top, left + radius, top);
  ctx.closePath();
  if (typeof element.fill === 'string' && element.fill !== '' && element.fill !== 'transparent') {
    ctx.fillStyle = element.fill;
    ctx.fill();
  }
  const borderWidth = num(element.borderWidth);
  if (borderWidth > 0) {
    ctx.lineWidth = Math.max(1, borderWidth * scale);
    ctx.strokeStyle = typeof element.borderColor === 'string' && element.borderColor !== '' ? element.borderColor : '#000000';
    ctx.stroke();
  }
}

async function drawBarcode(ctx: Context, element: JsonObject, data: JsonObject, g: LabelGeometry): Promise<void> {
  const box = plainBox(element, g);
  const value = barcodeValue(element, data);
  ctx.imageSmoothingEnabled = false;
  if (value === '' || value.includes('{{')) {
    if (typeof element.imageData === 'string' && element.imageData.trim() !== '') {
      const image = await decodeImage(element.imageData);
      ctx.drawImage(image, box.left, box.top, box.width, box.height);
      return;
    }
    throw new Error(`barcode ${elementName(element)} has unresolved data`);
  }
  const bcid = symbologyFor(element.barcodeType);
  // Checked before drawing: the renderer's own refusal would send the value on as Code 128.
  assertBarcodeValuePrintable(bcid, value, elementName(element));
  const symbol = await renderSymbol({
    bcid,
    text: value,
    boxWidth: box.width,
    boxHeight: box.height,
    showText: element.showText === true,
  });
  ctx.drawImage(symbol, box.left, box.top, box.width, box.height);
}

function drawTable(ctx: Context, element: JsonObject, data: JsonObject, g: LabelGeometry): void {
  const box = plainBox(element, g);
  const columns = tableColumns(element.columns);
  if (columns.length === 0) throw new Error(`table ${elementName(element)} has no columns`);
  const scale = Math.min(g.scaleX, g.scaleY);
  const size = Math.max(6, num(element.fontSize, 10) * g.scaleY);
  const padding = Math.max(2, 4 * scale);
  const rowHeight = 1.2 * size + 2 * padding;
  const widths = columnWidths(columns, box.width);
  const lefts = widths.map((_, index) => box.left + widths.slice(0, index).reduce((sum, width) => sum + width, 0));
  const borders = element.showBorders !== false;
  const family = { fontFamily: element.fontFamily };
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  let top = box.top;
  const outlineCells = (rowTop: number) => {
    if (!borders) return;
    ctx.strokeStyle = '#999999';
    ctx.lineWidth = 1;
    columns.forEach((_, index) => ctx.strokeRect(lefts[index], rowTop, widths[index], rowHeight));
  };
  if (element.showHeaders !== false) {
    ctx.fillStyle = '#f5f5f5';
    ctx.fillRect(box.left, top, box.width, rowHeight);
    ctx.fillStyle = '#000000';
    ctx.font = fontSpec({ ...family, fontWeight: 'bold' }, size);
    columns.forEach((column, index) =>
      ctx.fillText(column.title, lefts[index] + padding, top + padding, Math.max(1, widths[index] - 2 * padding)),
    );
    outlineCells(top);
    top += rowHeight;
  }
  const rows = tableRows(data.items, element.sortBy, element.maxRows);
  const shown = rowsThatFit(rows.length, top, rowHeight, box.top + box.height);
  ctx.font = fontSpec({ ...family, fontStyle: element.fontStyle }, size);
  for (const row of rows.slice(0, shown)) {
    ctx.fillStyle = '#000000';
    columns.forEach((column, index) =>
      ctx.fillText(cellText(column, row), lefts[index] + padding, top + padding, Math.max(1, widths[index] - 2 * padding)),
    );
    outlineCells(top);
    top += rowHeight;
  }
  if (borders) {
    ctx.strokeStyle = '#000000';
    ctx.lineWidth = Math.max(1, scale);
    ctx.strokeRect(box.left, box.top, box.width, box.height);
  }
}

async function drawImage(ctx: Context, element: JsonObject, g: LabelGeometry): Promise<void> {
  const box = plainBox(element, g);
  const source = [element.imageData, element.src].find((value) => typeof value === 'string' && value.trim() !== '');
  if (typeof source !== 'string') throw new Error(`image ${elementName(element)} has no source`);
  const image = await decodeImage(source);
  const scale = Math.min(box.width / image.naturalWidth, box.height / image.naturalHeight);
  const width = Math.max(1, image.naturalWidth * scale);
  const height = Math.max(1, image.naturalHeight * scale);
  ctx.drawImage(image, box.left + (box.width - width) / 2, box.top + (box.height - height) / 2, width, height);
}

async function drawElement(ctx: Context, element: JsonObject, data: JsonObject, g: LabelGeometry): Promise<void> {
  const type = element.type === undefined || element.type === null || element.type === '' ? '<empty>' : String(element.type);
  if (TEXT_TYPES.has(type)) drawText(ctx, element, data, g);
  else if (type === 'rect') drawRect(ctx, element, g);
  else if (type === 'barcode') await drawBarcode(ctx, element, data, g);
  else if (type === 'table') drawTable(ctx, element, data, g);
  else if (type === 'image') await drawImage(ctx, element, g);
  else throw new Error(`unsupported bitmap element: ${type}`);
}

export async function renderWebviewBitmap(request: unknown, options: RenderOptions = {}): Promise<MonoBitmap> {
  const started = performance.now();
  const checked = checkRenderRequest(request);
  const { data } = checked.request;
  const g = labelGeometry(checked.request);
  await loadFonts(checked.elements);
  const canvas = document.createElement('canvas');
  canvas.width = g.widthDots;
  canvas.height = g.heightDots;
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  if (!ctx) throw new Error('Canvas 2D context is unavailable');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, g.widthDots, g.heightDots);
  for (const element of checked.elements) {
    if (options.omitNativeZplBarcodes && nativeZplPlan(element, data, g.scaleX, g.scaleY)) continue;
    ctx.save();
    try {
      const rotation = num(element.rotation);
      if (rotation !== 0) {
        const centreX = (num(element.x) + num(element.w) / 2) * g.scaleX;
        const centreY = (num(element.y) + num(element.h) / 2) * g.scaleY;
        ctx.translate(centreX, centreY);
        ctx.rotate((rotation * Math.PI) / 180);
        ctx.translate(-centreX, -centreY);
      }
      await drawElement(ctx, element, data, g);
    } finally {
      ctx.restore();
    }
  }
  const pixels = ctx.getImageData(0, 0, g.widthDots, g.heightDots).data;
  return {
    widthDots: g.widthDots,
    heightDots: g.heightDots,
    bytesPerRow: Math.ceil(g.widthDots / 8),
    mono: packMonochrome(pixels, g.widthDots, g.heightDots),
    renderMs: Math.max(0, performance.now() - started),
    dpi: g.dpi,
  };
}
