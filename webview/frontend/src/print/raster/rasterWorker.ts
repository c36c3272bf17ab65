// The label rasteriser's worker: draws labels off the page's thread, so the screen keeps
// answering (the weight, the buttons) however long a label takes within its budget. One
// request at a time, in the order they come; the bitmap's bytes are handed over, not copied.

import { loadRenderer } from './barcodeDrawing';
import { paidNativeZplBarcodeCommands, renderWebviewBitmap } from './renderBitmap';
import { defaultRasterSurface } from './rasterSurface';
import type { RasterReply, RasterTask } from './rasterTask';

const scope = globalThis as unknown as {
  postMessage(message: RasterReply, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<RasterTask>) => void) | null;
};

let queue: Promise<void> = Promise.resolve();

async function run(task: RasterTask): Promise<void> {
  try {
    const request: unknown = JSON.parse(task.requestJson);
    if (task.kind === 'native-zpl') {
      scope.postMessage({ id: task.id, ok: true, commands: paidNativeZplBarcodeCommands(request) });
      return;
    }
    const bitmap = await renderWebviewBitmap(request, task.options);
    scope.postMessage({ id: task.id, ok: true, bitmap }, [bitmap.mono.buffer]);
  } catch (error) {
    scope.postMessage({ id: task.id, ok: false, error: error instanceof Error ? error.message : String(error) });
  }
}

// What every label draws with is loaded at once, side by side, rather than the barcode renderer
// only once the first label's fonts had loaded: a failed load is tried again by the label.
void Promise.all([defaultRasterSurface.loadFonts([]), loadRenderer()]).catch(() => undefined);

scope.onmessage = (event) => {
  queue = queue.then(() => run(event.data));
};
scope.postMessage({ id: 0, ok: true, ready: true });
