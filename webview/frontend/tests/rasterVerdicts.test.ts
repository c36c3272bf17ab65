import { describe, expect, it } from 'vitest';
// The templates and verdicts the station rasteriser's own test reads too.
import table from '../../../tests/support/raster_verdicts.json';
import { renderWebviewBitmap } from '../src/print/raster/renderBitmap';
import { countingSurface } from './support/countingSurface';
import { pngClaiming } from './support/refusedLabels';

interface Kind {
  name: string;
  element: Record<string, unknown>;
  picture?: { width: number; height: number };
}
interface Box {
  name: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

const shared = table as unknown as { data: Record<string, unknown>; rotations: number[]; boxes: Box[]; elements: Kind[]; verdicts: Record<string, string | null> };

/** Every template of the table, named as the station rasteriser's test names it. */
function templates() {
  return shared.elements.flatMap((kind) =>
    shared.boxes.flatMap((box) =>
      shared.rotations.map((rotation) => {
        const { x, y, w, h } = box;
        const element = { ...kind.element, id: 'e', x, y, w, h, rotation, ...(kind.picture ? { imageData: pngClaiming(kind.picture.width, kind.picture.height) } : {}) };
        return { name: `${kind.name} in ${box.name} at ${rotation}`, doc: { widthMm: 58, heightMm: 40, canvas: { width: 58, height: 40 }, elements: [element] } };
      }),
    ),
  );
}

describe('templates drawn side by side with the station rasteriser', () => {
  it('gives every generated template the verdict the station gives', async () => {
    const seen: Record<string, string | null> = {};
    for (const { name, doc } of templates()) {
      const { surface } = countingSurface();
      seen[name] = await renderWebviewBitmap({ config: { dpi: 203, protocol: 'epl' }, doc, data: shared.data }, {}, surface).then(
        () => null,
        (error: Error) => error.message,
      );
    }
    expect(Object.keys(shared.verdicts).sort()).toEqual(Object.keys(seen).sort());
    const differing = Object.keys(seen).filter((name) => seen[name] !== shared.verdicts[name]);
    expect(differing.map((name) => `${name}: ${seen[name]} (the station: ${shared.verdicts[name]})`)).toEqual([]);
  }, 120_000);
});
