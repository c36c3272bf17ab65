// The words of a record refused beside another product's open box: which box, of which product
// (also one the catalogue no longer has), on which screen, and the way out the page offers.

import type { TextFn } from '../i18n/useTexts';
import type { BoxElsewhere } from './packPrint';

/** The page of the screen that keeps the box's product, by the station's name of that screen. */
function screenPage(screen: string | null): 'weighing' | 'fixedWeight' | null {
  return screen === 'weighing' ? 'weighing' : screen === 'fixed_weight' ? 'fixedWeight' : null;
}

/** The box's product as the operator knows it: its name, or what the records know of it. */
export function boxProductText(box: BoxElsewhere, t: TextFn): string {
  if (box.inCatalogue) return box.productName;
  if (box.productName !== '') return t('ws.boxElsewhere.goneNamed', { name: box.productName });
  return t('ws.boxElsewhere.goneProduct', { id: String(box.productId) });
}

/** What the question says: the refusal, then what closing the box here does. */
export function boxElsewhereLines(box: BoxElsewhere, t: TextFn): { text: string; wayOut: string } {
  const page = screenPage(box.screen);
  const values = { num: box.boxNumber, product: boxProductText(box, t), packs: String(box.packs) };
  return {
    text: page ? t('ws.boxElsewhere.text', { ...values, screen: t(`sidebar.${page}`) }) : t('ws.boxElsewhere.textNoScreen', values),
    // A label is promised only where the box's product has a box label template.
    wayOut: t(!box.inCatalogue ? 'ws.boxElsewhere.wayOutGone' : box.hasBoxLabel ? 'ws.boxElsewhere.wayOut' : 'ws.boxElsewhere.wayOutNoLabel'),
  };
}
