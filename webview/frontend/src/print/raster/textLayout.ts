// Line breaking and placement of a text element, independent of the canvas: the caller gives the
// width measurement of the page's font.

export type Measure = (text: string) => number;

/** Lines at line breaks, each filled word by word; a single word wider than the box stays whole. */
export function wrapLines(text: string, maxWidth: number, measure: Measure): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split(/\r?\n/)) {
    let line = '';
    for (const word of paragraph.split(' ')) {
      const candidate = line === '' ? word : `${line} ${word}`;
      if (line !== '' && measure(candidate) > maxWidth) {
        lines.push(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push(line);
  }
  return lines;
}

/** Top of the text block in the box for "top", "bottom" and (default) centred placement. */
export function blockTop(verticalAlign: unknown, boxTop: number, boxHeight: number, blockHeight: number): number {
  if (verticalAlign === 'top') return boxTop;
  if (verticalAlign === 'bottom') return boxTop + boxHeight - blockHeight;
  return boxTop + (boxHeight - blockHeight) / 2;
}

export type Align = 'left' | 'center' | 'right';

export function horizontalAnchor(textAlign: unknown, boxLeft: number, boxWidth: number): { x: number; align: Align } {
  if (textAlign === 'center') return { x: boxLeft + boxWidth / 2, align: 'center' };
  if (textAlign === 'right') return { x: boxLeft + boxWidth, align: 'right' };
  return { x: boxLeft, align: 'left' };
}

/** Left edge of a drawn width placed at an anchor. */
export function spanLeft(anchor: { x: number; align: Align }, width: number): number {
  if (anchor.align === 'center') return anchor.x - width / 2;
  if (anchor.align === 'right') return anchor.x - width;
  return anchor.x;
}

const WEIGHTS = new Set(['normal', 'bold', '100', '200', '300', '400', '500', '600', '700', '800', '900']);

/** CSS font of a text element at a pixel size: style, weight, size and family list. */
export function fontSpec(element: Record<string, unknown>, sizePx: number): string {
  const weight = element.fontWeight === undefined || element.fontWeight === null ? '' : String(element.fontWeight);
  const style = element.fontStyle === 'italic' ? 'italic ' : '';
  return `${style}${WEIGHTS.has(weight) ? weight : '400'} ${sizePx}px ${fontFamilies(element.fontFamily)}`;
}

export function familyName(fontFamily: unknown): string {
  const name = typeof fontFamily === 'string' ? fontFamily.replace(/"/g, '').trim() : '';
  return name === '' ? 'Arial' : name;
}

export function fontFamilies(fontFamily: unknown): string {
  if (typeof fontFamily === 'string' && fontFamily.includes(',')) return fontFamily;
  return `"${familyName(fontFamily)}", Arial, sans-serif`;
}
