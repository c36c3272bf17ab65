// The render request and its checks: printer configuration, label document and label data.

import { isObject, type JsonObject } from '../../shared/json';

export type { JsonObject };

export interface RenderRequest {
  config: JsonObject;
  doc: JsonObject;
  data: JsonObject;
}

export const MAX_ELEMENTS = 1024;

/** The checked request; throws with the text the operator sees. */
export function checkRenderInputs(request: unknown): RenderRequest {
  if (!isObject(request)) throw new Error('render request must be an object');
  const { config, doc, data } = request;
  if (!isObject(config)) throw new Error('printer config must be an object');
  if (!isObject(doc)) throw new Error('label document must be an object');
  if (!isObject(data)) throw new Error('label data must be an object');
  // In the station rasteriser's words and order: the canvas here, the elements once the
  // label's size is known.
  if (!isObject(doc.canvas)) throw new Error('label document has no canvas object');
  return { config, doc, data };
}

/** The document's elements, checked. */
export function checkElements(doc: JsonObject): JsonObject[] {
  const elements = doc.elements;
  if (!Array.isArray(elements)) throw new Error('label document has no elements array');
  if (elements.length > MAX_ELEMENTS) throw new Error(`label elements exceed ${MAX_ELEMENTS} items`);
  for (const element of elements) {
    if (!isObject(element)) throw new Error('label element must be an object');
  }
  return elements as JsonObject[];
}

/** A finite number, else the fallback (0 unless a default is named). */
export function num(value: unknown, fallback = 0): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : fallback;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : fallback;
  }
  return fallback;
}

/** The element's id as refusals name it, the station rasteriser's way: a text, else empty. */
export function elementName(element: JsonObject): string {
  return typeof element.id === 'string' ? element.id : '';
}
