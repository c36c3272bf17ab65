// The page's side of the rasteriser's worker: labels are drawn there, off the page's thread, and
// their bitmaps come back; a refused label comes back as its named reason. One worker serves the
// page and keeps its barcode renderer warm between labels. Where no worker can be started (an
// engine without module workers or OffscreenCanvas) the label is drawn in the page under the
// same budget.

import type { MonoBitmap } from './monoBitmap';
import { paidNativeZplBarcodeCommands, renderWebviewBitmap, type RenderOptions } from './renderBitmap';
import type { RasterReply, RasterTask } from './rasterTask';

type Task = { kind: 'render'; request: unknown; options: RenderOptions } | { kind: 'native-zpl'; request: unknown };

interface Pending {
  task: Task;
  resolve: (reply: RasterReply & { ok: true }) => void;
  reject: (error: Error) => void;
}

let worker: Worker | null = null;
let ready = false;
let unavailable = false;
let nextId = 1;
const pending = new Map<number, Pending>();

function inPage(task: Task): Promise<RasterReply & { ok: true }> {
  if (task.kind === 'native-zpl') {
    return Promise.resolve().then(() => ({ id: 0, ok: true as const, commands: paidNativeZplBarcodeCommands(task.request) }));
  }
  return renderWebviewBitmap(task.request, task.options).then((bitmap) => ({ id: 0, ok: true as const, bitmap }));
}

function settleAll(action: (entry: Pending) => void): void {
  const entries = [...pending.values()];
  pending.clear();
  entries.forEach(action);
}

function startWorker(): Worker | null {
  if (unavailable) return null;
  if (worker) return worker;
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') {
    unavailable = true;
    return null;
  }
  try {
    worker = new Worker(new URL('./rasterWorker.ts', import.meta.url), { type: 'module', name: 'label-rasteriser' });
  } catch {
    unavailable = true;
    return null;
  }
  ready = false;
  worker.onmessage = (event: MessageEvent<RasterReply>) => {
    const reply = event.data;
    if (reply.ok && reply.ready) {
      ready = true;
      return;
    }
    const entry = pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if (reply.ok) entry.resolve(reply);
    else entry.reject(new Error(reply.error));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    worker?.terminate();
    worker = null;
    if (!ready) {
      // The worker never started (its script could not be loaded): the page draws instead.
      unavailable = true;
      settleAll((entry) => inPage(entry.task).then(entry.resolve, entry.reject));
      return;
    }
    const reason = event.message || 'the label rasteriser stopped';
    settleAll((entry) => entry.reject(new Error(reason)));
  };
  return worker;
}

// The print road hands the same request to both tasks of a label: it is written out once.
const written = new WeakMap<object, string>();

function requestJson(request: unknown): string {
  if (typeof request !== 'object' || request === null) return JSON.stringify(request ?? null);
  let text = written.get(request);
  if (text === undefined) {
    text = JSON.stringify(request);
    written.set(request, text);
  }
  return text;
}

function submit(task: Task): Promise<RasterReply & { ok: true }> {
  const target = startWorker();
  if (!target) return inPage(task);
  const id = nextId++;
  const message: RasterTask =
    task.kind === 'render'
      ? { id, kind: 'render', requestJson: requestJson(task.request), options: task.options }
      : { id, kind: 'native-zpl', requestJson: requestJson(task.request) };
  return new Promise((resolve, reject) => {
    pending.set(id, { task, resolve, reject });
    target.postMessage(message);
  });
}

/** The label's bitmap, drawn in the worker; rejects with the reason of a refused label. */
export async function renderInWorker(request: unknown, options: RenderOptions = {}): Promise<MonoBitmap> {
  const reply = await submit({ kind: 'render', request, options });
  if (!reply.bitmap) throw new Error('the label rasteriser answered without a bitmap');
  return reply.bitmap;
}

/** The ZPL commands of the barcodes a ZPL printer draws itself, worked out in the worker. */
export async function nativeZplCommandsInWorker(request: unknown): Promise<string[]> {
  const reply = await submit({ kind: 'native-zpl', request });
  return reply.commands ?? [];
}

// A small label of a text and a barcode: drawing it loads what every later label draws with (the
// worker's script, the label fonts, the barcode renderer).
const WARM_LABEL = {
  config: { protocol: 'epl', dpi: 203 },
  doc: {
    canvas: { width: 58, height: 40 },
    widthMm: 58,
    heightMm: 40,
    elements: [
      { id: 'warm-text', type: 'text', x: 2, y: 2, w: 54, h: 8, fontSize: 3, text: 'Aa Яя 0,5' },
      { id: 'warm-code', type: 'barcode', x: 2, y: 14, w: 54, h: 20, barcodeType: 'code128', value: '4600000000000' },
    ],
  },
  data: {},
};

let warmed: Promise<number> | null = null;

/**
 * Makes the rasteriser ready for the first label: the worker started and one small label drawn
 * in it. Answers how long that took, in milliseconds; once per page.
 */
export function warmRasteriser(): Promise<number> {
  if (!warmed) {
    const started = performance.now();
    warmed = renderInWorker(WARM_LABEL).then(
      () => performance.now() - started,
      () => performance.now() - started,
    );
  }
  return warmed;
}
