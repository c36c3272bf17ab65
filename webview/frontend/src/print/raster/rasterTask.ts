// The messages between the page and the rasteriser's worker.

import type { MonoBitmap } from './monoBitmap';
import type { RenderOptions } from './renderBitmap';

export type RasterTask =
  | { id: number; kind: 'render'; request: unknown; options: RenderOptions }
  | { id: number; kind: 'native-zpl'; request: unknown };

export type RasterReply =
  | { id: number; ok: true; ready?: true; bitmap?: MonoBitmap; commands?: string[] }
  | { id: number; ok: false; error: string };
