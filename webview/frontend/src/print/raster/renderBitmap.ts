// The label rasteriser: draws a label document with its data on a canvas at the printer's
// resolution and reads it back as a monochrome bitmap. Every element pays from the label's
// drawing budget (drawingBudget.ts) before it draws, so any template ends as a bitmap or as a
// refusal naming the element that would pass it. The print road runs it in its own worker
// (rasterWorker.ts), off the page's thread.

import {
  barcodeEncodeWork,
  BOX_WORK_PER_DOT,
  ELEMENT_WORK,
  fillWork,
  LabelBudget,
  MAX_DECODER_SIDE,
  MAX_FILLED_TEXT_BYTES,
  MAX_PICTURE_PIXELS,
  OverBudget,
  overBudgetText,
  PICTURE_LOOKUP_BYTES_PER_UNIT,
  PICTURE_WORK_PER_PIXEL,
  PICTURE_WORK_PER_SCAN,
  PICTURE_WORK_PER_SCAN_PIXEL,
  PICTURE_WORK_PER_SOURCE_BYTE,
  placeholderWork,
  shapingWork,
  TABLE_WORK_PER_COLUMN,
  TABLE_WORK_PER_KEY_COMPARED,
  TABLE_WORK_PER_ROW,
  TABLE_WORK_PER_SORT_BYTE,
  utf8Bytes,
  visibleDots,
} from './drawingBudget';
import { assertOnLabel, checkRenderRequest, type LabelGeometry, roundHalfAway, stationBox } from './geometry';
import type { DrawnSymbol } from './barcodeDrawing';
import type { MonoBitmap } from './monoBitmap';
import { nativeZplPlan } from './nativeZpl';
import { jpegScanCount } from './jpegScans';
import { pictureSize } from './pictureSize';
import { barcodeValue, fillPlaceholdersWithin, valueAsText, withIndexedData } from './placeholders';
import { defaultRasterSurface, type DecodedPicture, type RasterSurface } from './rasterSurface';
import { elementName, type JsonObject, num } from './request';
import { assertBarcodeValueFits, assertBarcodeValuePrintable, assertGs1Groups, barcodeScale, drawnSymbology, symbolModules, symbologyFor, symbologyRules, type SymbologyRules } from './symbology';
import { cellText, columnWidths, rowsThatFit, tableColumns, tableRows } from './tableRows';
import { packMonochrome } from './threshold';
import { blockTop, fontSpec, horizontalAnchor, spanLeft, wrapLines } from './textLayout';

export interface RenderOptions {
  omitNativeZplBarcodes?: boolean;
}

type Context = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The most bytes an embedded picture may hold once decoded from Base64. */
const MAX_PICTURE_BYTES = 8_388_608;

/** One label's drawing: its canvas, geometry, budget and what it decoded once for all elements. */
interface Drawing {
  ctx: Context;
  g: LabelGeometry;
  data: JsonObject;
  budget: LabelBudget;
  surface: RasterSurface;
  pictures: Map<string, DecodedPicture>;
  symbols: Map<string, DrawnSymbol>;
  sortedRows: Map<string, JsonObject[]>;
  sortKeyBytes: Map<string, number>;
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

const fill = (d: Drawing, left: number, top: number, width: number, height: number) =>
  d.budget.pay(fillWork(left, top, width, height, d.g.widthDots, d.g.heightDots));

/** A run of lettering: shaping its bytes and covering the dots of its extent on the label. */
function payLettering(d: Drawing, text: string, left: number, top: number, width: number, height: number): void {
  d.budget.pay(shapingWork(text) + visibleDots(left, top, width, height, d.g.widthDots, d.g.heightDots));
}

function drawText(d: Drawing, element: JsonObject, rotated: boolean): void {
  const { ctx, g } = d;
  const box = roundedBox(element, g);
  const size = Math.max(1, num(element.fontSize, 12) * g.scaleY);
  ctx.font = fontSpec(element, size);
  ctx.fillStyle = typeof element.color === 'string' && element.color !== '' ? element.color : '#000000';
  ctx.textBaseline = 'top';
  const written = element.text === undefined || element.text === null ? '' : valueAsText(element.text);
  d.budget.pay(placeholderWork(written, d.data));
  const text = fillPlaceholdersWithin(written, d.data, MAX_FILLED_TEXT_BYTES);
  if (text === null) throw new Error(`text ${elementName(element)} exceeds ${MAX_FILLED_TEXT_BYTES} bytes once its placeholders are filled`);
  // Each measurement shapes the text it measures.
  const lines = wrapLines(text, box.width, (line) => {
    d.budget.pay(shapingWork(line));
    return ctx.measureText(line).width;
  });
  const lineHeight = 1.2 * size;
  const top = blockTop(element.verticalAlign, box.top, box.height, lines.length * lineHeight);
  const anchor = horizontalAnchor(element.textAlign, box.left, box.width);
  ctx.textAlign = anchor.align;
  const underline = typeof element.textDecoration === 'string' && element.textDecoration.includes('underline');
  const thickness = Math.max(1, g.scaleY);
  lines.forEach((line, index) => {
    const lineTop = top + index * lineHeight;
    // A line that falls off the label is neither measured nor drawn.
    if (!rotated && (lineTop >= g.heightDots || lineTop + lineHeight <= 0)) return;
    d.budget.pay(shapingWork(line));
    const width = ctx.measureText(line).width;
    payLettering(d, line, spanLeft(anchor, width), lineTop, width, lineHeight);
    ctx.fillText(line, anchor.x, lineTop);
    if (underline) {
      const shown = Math.min(width, box.width);
      fill(d, spanLeft(anchor, shown), lineTop + size + thickness, shown, thickness);
      ctx.fillRect(spanLeft(anchor, shown), lineTop + size + thickness, shown, thickness);
    }
  });
}

function drawRect(d: Drawing, element: JsonObject): void {
  const { ctx, g } = d;
  const box = plainBox(element, g);
  const scale = Math.min(g.scaleX, g.scaleY);
  const radius = Math.max(0, Math.min(num(element.borderRadius) * scale, box.width / 2, box.height / 2));
  const { left, top, width, height } = box;
  const filled = typeof element.fill === 'string' && element.fill !== '' && element.fill !== 'transparent';
  const borderWidth = num(element.borderWidth);
  if (filled) fill(d, left, top, width, height);
  if (borderWidth > 0) {
    const t = Math.max(1, borderWidth * scale);
    fill(d, left, top, width, t);
    fill(d, left, top + height - t, width, t);
    fill(d, left, top, t, height);
    fill(d, left + width - t, top, t, height);
  }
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
  if (filled) {
    ctx.fillStyle = element.fill as string;
    ctx.fill();
  }
  if (borderWidth > 0) {
    ctx.lineWidth = Math.max(1, borderWidth * scale);
    ctx.strokeStyle = typeof element.borderColor === 'string' && element.borderColor !== '' ? element.borderColor : '#000000';
    ctx.stroke();
  }
}

/**
 * The picture of `source` as this label has it: found among those it decoded, or decoded and
 * kept. Its source bytes and its pixels are paid for before the decoder runs.
 */
async function labelPicture(d: Drawing, source: string): Promise<DecodedPicture> {
  d.budget.pay(Math.floor(source.length / PICTURE_LOOKUP_BYTES_PER_UNIT));
  const kept = d.pictures.get(source);
  if (kept) return kept;
  d.budget.pay(source.length * PICTURE_WORK_PER_SOURCE_BYTE);
  const bytes = await d.surface.pictureBytes(source);
  if (bytes.length === 0 || bytes.length > MAX_PICTURE_BYTES) {
    throw new Error(`embedded image must contain 1..${MAX_PICTURE_BYTES} decoded bytes`);
  }
  const pixelWork = (width: number, height: number) => Math.min(width * height, MAX_PICTURE_PIXELS) * PICTURE_WORK_PER_PIXEL;
  // In the station rasteriser's words: the size its header claims, or the decoded one unnamed.
  const checkSize = (width: number, height: number, told: boolean) => {
    if (width > MAX_DECODER_SIDE || height > MAX_DECODER_SIDE) {
      throw new Error(`decode embedded image: image size ${told ? `${width}x${height} ` : ''}exceeds the decoder limit of ${MAX_DECODER_SIDE} per side`);
    }
  };
  const claimed = pictureSize(bytes);
  if (claimed) {
    checkSize(claimed.width, claimed.height, true);
    d.budget.pay(pixelWork(claimed.width, claimed.height));
  }
  // A progressive JPEG goes over its pixels once per scan: every scan past the first pays again,
  // before any is decoded (for the most pixels a picture may have when the header tells no size).
  const scans = jpegScanCount(bytes);
  if (scans > 1) {
    const pixels = claimed ? Math.min(claimed.width * claimed.height, MAX_PICTURE_PIXELS) : MAX_PICTURE_PIXELS;
    d.budget.pay((scans - 1) * (PICTURE_WORK_PER_SCAN + pixels * PICTURE_WORK_PER_SCAN_PIXEL));
  }
  const picture = await d.surface.decodePicture(bytes);
  d.pictures.set(source, picture);
  checkSize(picture.width, picture.height, false);
  const pixels = picture.width * picture.height;
  if (pixels <= 0 || pixels > MAX_PICTURE_PIXELS) {
    throw new Error(`embedded image dimensions ${picture.width}x${picture.height} exceed the ${MAX_PICTURE_PIXELS}-pixel limit`);
  }
  // A picture larger than its header said pays for the difference.
  const paid = claimed ? pixelWork(claimed.width, claimed.height) : 0;
  const work = pixelWork(picture.width, picture.height);
  if (work > paid) d.budget.pay(work - paid);
  return picture;
}

function payBox(d: Drawing, left: number, top: number, width: number, height: number): void {
  d.budget.pay(visibleDots(left, top, width, height, d.g.widthDots, d.g.heightDots) * BOX_WORK_PER_DOT);
}

/** The whole quarter turns of a rotation, or null for a turn between them. */
function quarterTurns(rotation: number): number | null {
  const angle = ((rotation % 360) + 360) % 360;
  const quarters = Math.round(angle / 90);
  return Math.abs(angle - 90 * quarters) > 0.01 ? null : quarters % 4;
}

/**
 * A barcode's or a picture's box turned by whole quarter turns: a printer would print a symbol
 * turned between them with ragged bars, so such a rotation is refused.
 */
function turnedBox(element: JsonObject, g: LabelGeometry): { width: number; height: number } {
  const rotation = num(element.rotation);
  const turns = quarterTurns(rotation);
  if (turns === null) throw new Error(`native barcode/image rotation must be a multiple of 90 degrees: ${rotation}`);
  const { width, height } = stationBox(element, g);
  return turns % 2 === 1 ? { width: height, height: width } : { width, height };
}

async function drawBarcode(d: Drawing, element: JsonObject): Promise<void> {
  const { ctx, g, data } = d;
  const box = plainBox(element, g);
  const value = barcodeValue(element, data);
  ctx.imageSmoothingEnabled = false;
  // What the symbol cannot be drawn from is drawn as the element's own picture, where it has one.
  const preview = typeof element.imageData === 'string' && element.imageData.trim() !== '' ? element.imageData : null;
  const drawPreviewOr = async (refusal: string) => {
    if (preview === null) throw new Error(refusal);
    const picture = await labelPicture(d, preview);
    payBox(d, box.left, box.top, box.width, box.height);
    ctx.drawImage(picture.image, box.left, box.top, box.width, box.height);
  };
  if (value === '' || value.includes('{{')) return drawPreviewOr(`barcode ${elementName(element)} has unresolved data`);
  const bcid = symbologyFor(element.barcodeType);
  const rules = symbologyRules(bcid);
  if (rules === null) {
    return drawPreviewOr(`native raster barcode ${bcid} has no Backend encoder; provide an embedded imageData preview or switch the template to a supported symbology`);
  }
  // Checked before drawing: the renderer's own refusal would send the value on as Code 128.
  assertBarcodeValueFits(bcid, value);
  if (!rules.meetsContentRule(value)) return drawPreviewOr(`barcode ${bcid} contains invalid data: ${value}`);
  assertBarcodeValuePrintable(bcid, value, elementName(element));
  assertGs1Groups(rules, value);
  const turned = turnedBox(element, g);
  const level = typeof element.errorCorrection === 'string' ? element.errorCorrection.trim().toUpperCase() : '';
  const request = {
    bcid: drawnSymbology(bcid, rules, value),
    // Code 39 sets small letters as capitals, as the station's encoder does.
    text: bcid === 'code39' ? value.toUpperCase() : value,
    boxWidth: box.width,
    boxHeight: box.height,
    showText: element.showText === true,
    // The level the station's encoder takes when the template names none.
    errorCorrection: ['L', 'M', 'Q', 'H'].includes(level) ? level : 'L',
  };
  // The same symbol at the same module scale is encoded once per label.
  const scale = barcodeScale(box.width, box.height);
  const key = JSON.stringify([bcid, value, scale, request.showText, request.errorCorrection]);
  let symbol = d.symbols.get(key);
  if (!symbol) {
    d.budget.pay(barcodeEncodeWork(bcid, value));
    symbol = await d.surface.renderSymbol(request);
    d.symbols.set(key, symbol);
  }
  assertSymbolFits(bcid, value, rules, symbol, scale, turned, request.showText);
  payBox(d, box.left, box.top, box.width, box.height);
  ctx.drawImage(symbol.image, box.left, box.top, box.width, box.height);
}

/**
 * Refuses a symbol whose modules, quiet zone included, cannot each have a whole dot of the box:
 * squeezed into it the bars would print too thin to scan. A linear symbol's bars take the box's
 * height above the line of text it may carry.
 */
function assertSymbolFits(
  bcid: string,
  value: string,
  rules: SymbologyRules,
  symbol: { width: number; height: number },
  scale: number,
  box: { width: number; height: number },
  showText: boolean,
): void {
  const { across, down } = symbolModules(bcid, value, symbol, scale);
  const W = box.width;
  const band = rules.linear && showText ? Math.min(Math.max(roundHalfAway(0.18 * box.height), 12), Math.max(box.height - 1, 1)) : 0;
  const B = Math.max(box.height - band, 1);
  const columns = across + 2 * rules.quietZone;
  const rows = down + 2 * rules.quietZone;
  const module = rules.linear ? Math.floor(W / columns) : Math.min(Math.floor(W / columns), Math.floor(B / rows));
  const needsWidth = columns * Math.max(module, 1);
  const needsHeight = rules.linear ? B : rows * Math.max(module, 1);
  if (module < 1 || needsWidth > W || needsHeight > B) {
    throw new Error(`barcode ${bcid} requires ${needsWidth}x${needsHeight} dots but element provides ${W}x${B}`);
  }
}

/** The bytes of the rows' sort keys; every table of the label pays them, they are counted once. */
function sortKeyBytes(d: Drawing, items: readonly unknown[], sortBy: 'name' | 'date'): number {
  const known = d.sortKeyBytes.get(sortBy);
  if (known !== undefined) return known;
  const field = sortBy === 'name' ? 'name' : 'production_date_batch';
  let bytes = 0;
  for (const item of items) {
    const key = typeof item === 'object' && item !== null ? (item as JsonObject)[field] : undefined;
    if (key !== undefined && key !== null) bytes += utf8Bytes(String(key));
  }
  d.sortKeyBytes.set(sortBy, bytes);
  return bytes;
}

/** The table's rows as it takes them, paid for before they are looked at. */
function paidTableRows(d: Drawing, element: JsonObject): JsonObject[] {
  const items = d.data.items;
  if (!Array.isArray(items)) return [];
  const sortBy = element.sortBy === 'name' || element.sortBy === 'date' ? element.sortBy : null;
  const limit = typeof element.maxRows === 'number' && Number.isFinite(element.maxRows) ? Math.floor(element.maxRows) : 0;
  // Sorting reads every row and its key; without it only the rows kept are taken.
  const taken = sortBy === null && limit > 0 ? Math.min(limit, items.length) : items.length;
  d.budget.pay(taken * TABLE_WORK_PER_ROW);
  if (sortBy !== null) d.budget.pay(sortKeyBytes(d, items, sortBy) * TABLE_WORK_PER_SORT_BYTE);
  // Tables of one label read the same rows: each order is made once.
  const order = sortBy ?? 'document';
  let rows = d.sortedRows.get(order);
  if (!rows) {
    rows = tableRows(items, sortBy, 0);
    d.sortedRows.set(order, rows);
  }
  return limit > 0 ? rows.slice(0, limit) : rows;
}

function drawTable(d: Drawing, element: JsonObject): void {
  const { ctx, g } = d;
  const box = plainBox(element, g);
  if (!Array.isArray(element.columns)) throw new Error('table has no columns array');
  // Every column is paid for before any is laid out.
  d.budget.pay(element.columns.length * TABLE_WORK_PER_COLUMN);
  const columns = tableColumns(element.columns);
  if (columns.length === 0) throw new Error('table has no columns');
  const scale = Math.min(g.scaleX, g.scaleY);
  const size = Math.max(6, num(element.fontSize, 10) * g.scaleY);
  const padding = Math.max(2, 4 * scale);
  const rowHeight = 1.2 * size + 2 * padding;
  const widths = columnWidths(columns, box.width);
  const lefts: number[] = [];
  widths.reduce((left, width) => {
    lefts.push(left);
    return left + width;
  }, box.left);
  const borders = element.showBorders !== false;
  const family = { fontFamily: element.fontFamily };
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  let top = box.top;
  const outlineCells = (rowTop: number) => {
    if (!borders) return;
    ctx.strokeStyle = '#999999';
    ctx.lineWidth = 1;
    columns.forEach((_, index) => {
      fill(d, lefts[index], rowTop, widths[index], 1);
      fill(d, lefts[index], rowTop, 1, rowHeight);
      ctx.strokeRect(lefts[index], rowTop, widths[index], rowHeight);
    });
  };
  const cell = (text: string, index: number, rowTop: number) => {
    const room = Math.max(1, widths[index] - 2 * padding);
    payLettering(d, text, lefts[index] + padding, rowTop + padding, room, size);
    ctx.fillText(text, lefts[index] + padding, rowTop + padding, room);
  };
  if (element.showHeaders !== false) {
    fill(d, box.left, top, box.width, rowHeight);
    ctx.fillStyle = '#f5f5f5';
    ctx.fillRect(box.left, top, box.width, rowHeight);
    ctx.fillStyle = '#000000';
    ctx.font = fontSpec({ ...family, fontWeight: 'bold' }, size);
    columns.forEach((column, index) => cell(column.title, index, top));
    outlineCells(top);
    top += rowHeight;
  }
  const rows = paidTableRows(d, element);
  const shown = rowsThatFit(rows.length, top, rowHeight, box.top + box.height);
  ctx.font = fontSpec({ ...family, fontStyle: element.fontStyle }, size);
  for (const row of rows.slice(0, shown)) {
    ctx.fillStyle = '#000000';
    columns.forEach((column, index) => {
      // A column key the row lacks is looked for among all its keys lower-cased.
      if (!Object.prototype.hasOwnProperty.call(row, column.key)) d.budget.pay(TABLE_WORK_PER_KEY_COMPARED * Object.keys(row).length);
      cell(cellText(column, row), index, top);
    });
    outlineCells(top);
    top += rowHeight;
  }
  if (borders) {
    fill(d, box.left, box.top, box.width, 1);
    fill(d, box.left, box.top + box.height - 1, box.width, 1);
    fill(d, box.left, box.top, 1, box.height);
    fill(d, box.left + box.width - 1, box.top, 1, box.height);
    ctx.strokeStyle = '#000000';
    ctx.lineWidth = Math.max(1, scale);
    ctx.strokeRect(box.left, box.top, box.width, box.height);
  }
}

async function drawImage(d: Drawing, element: JsonObject): Promise<void> {
  const box = plainBox(element, d.g);
  const source = [element.imageData, element.src].find((value) => typeof value === 'string' && value.trim() !== '');
  if (typeof source !== 'string') throw new Error(`image ${elementName(element)} has no embedded source`);
  turnedBox(element, d.g);
  const picture = await labelPicture(d, source);
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const width = Math.max(1, picture.width * scale);
  const height = Math.max(1, picture.height * scale);
  const left = box.left + (box.width - width) / 2;
  const top = box.top + (box.height - height) / 2;
  payBox(d, left, top, width, height);
  d.ctx.drawImage(picture.image, left, top, width, height);
}

/** The element's type as the station rasteriser reads it: a text, else empty. */
function elementType(element: JsonObject): string {
  return typeof element.type === 'string' ? element.type : '';
}

async function drawElement(d: Drawing, element: JsonObject, type: string, rotated: boolean): Promise<void> {
  if (type === 'text') drawText(d, element, rotated);
  else if (type === 'rect') drawRect(d, element);
  else if (type === 'barcode') await drawBarcode(d, element);
  else if (type === 'table') drawTable(d, element);
  else if (type === 'image') await drawImage(d, element);
  // A designer's own kinds ("i-text", "textbox", "line") are refused as on the station.
  else throw new Error(`unsupported native raster element: ${type}`);
}

/** What reading an element and filling its barcode value costs, before anything is drawn. */
function elementWork(element: JsonObject, type: string, data: JsonObject): number {
  if (type !== 'barcode') return ELEMENT_WORK;
  const raw = element.value ?? element.text;
  return ELEMENT_WORK + (raw === undefined || raw === null ? 0 : placeholderWork(valueAsText(raw), data));
}

async function drawLabel(d: Drawing, elements: readonly JsonObject[], options: RenderOptions): Promise<void> {
  const { ctx, g, data } = d;
  for (const element of elements) {
    const type = elementType(element);
    assertOnLabel(element, g);
    try {
      d.budget.pay(elementWork(element, type, data));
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
        await drawElement(d, element, type, rotation !== 0);
      } finally {
        ctx.restore();
      }
    } catch (error) {
      if (error instanceof OverBudget) throw new Error(overBudgetText(type, elementName(element)), { cause: error });
      throw error;
    }
  }
}

export async function renderWebviewBitmap(request: unknown, options: RenderOptions = {}, surface: RasterSurface = defaultRasterSurface): Promise<MonoBitmap> {
  const started = performance.now();
  const checked = checkRenderRequest(request);
  const { data } = checked.request;
  const { g } = checked;
  await surface.loadFonts(checked.elements);
  const canvas = surface.createCanvas(g.widthDots, g.heightDots);
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true }) as Context | null;
  if (!ctx) throw new Error('Canvas 2D context is unavailable');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, g.widthDots, g.heightDots);
  const drawing: Drawing = {
    ctx,
    g,
    data,
    budget: new LabelBudget(),
    surface,
    pictures: new Map(),
    symbols: new Map(),
    sortedRows: new Map(),
    sortKeyBytes: new Map(),
  };
  try {
    await withIndexedData(data, () => drawLabel(drawing, checked.elements, options));
  } finally {
    for (const picture of drawing.pictures.values()) picture.close();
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

/**
 * The ZPL barcode commands of the request's barcode elements, each element paying for reading it
 * and filling its value from the label's budget as drawing it would.
 */
export function paidNativeZplBarcodeCommands(request: unknown): string[] {
  const checked = checkRenderRequest(request);
  const { data } = checked.request;
  const { scaleX, scaleY } = checked.g;
  const budget = new LabelBudget();
  return withIndexedData(data, () => {
    const commands: string[] = [];
    for (const element of checked.elements) {
      const type = elementType(element);
      if (!budget.spend(elementWork(element, type, data))) throw new Error(overBudgetText(type, elementName(element)));
      const plan = nativeZplPlan(element, data, scaleX, scaleY);
      if (plan) commands.push(plan.command);
    }
    return commands;
  });
}
