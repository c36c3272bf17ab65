// The messages between the page and the rasteriser's worker.

import type { MonoBitmap } from './monoBitmap';
import type { RenderOptions } from './renderBitmap';

// The request travels as its JSON text: copying a text to the worker is a block copy, where the
// structured clone of label data with tens of thousands of rows would hold the page's thread.
export type RasterTask =
  | { id: number; kind: 'render'; requestJson: string; options: RenderOptions }
  | { id: number; kind: 'native-zpl'; requestJson: string };

export type RasterReply =
  | { id: number; ok: true; ready?: true; bitmap?: MonoBitmap; commands?: string[] }
  | { id: number; ok: false; error: string };
