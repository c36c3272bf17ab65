import { describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/lookup';
import { boxElsewhereLines } from '../src/station/boxElsewhere';
import { boxElsewhereOf } from '../src/station/packPrint';

// The way out of another product's open box promises a box label only where its product has a
// box label template, in every language the page speaks.
describe('the words of a record refused beside another product\'s open box', () => {
  const answer = (box: Record<string, unknown>) => boxElsewhereOf({ boxElsewhere: { boxId: 4, boxNumber: '12', productId: 2, productName: 'Молоко', packs: 1, screen: 'fixed_weight', ...box } });
  it.each(['ru', 'en', 'de', 'uk'])('in %s', (lang) => {
    const t = (key: string, values?: Record<string, string | number>) => translate(lang, key, values);
    const labelled = answer({ inCatalogue: true, hasBoxLabel: true });
    const unlabelled = answer({ inCatalogue: true, hasBoxLabel: false });
    const gone = answer({ inCatalogue: false, hasBoxLabel: true });
    expect(labelled && boxElsewhereLines(labelled, t).wayOut).toBe(t('ws.boxElsewhere.wayOut'));
    expect(unlabelled && boxElsewhereLines(unlabelled, t).wayOut).toBe(t('ws.boxElsewhere.wayOutNoLabel'));
    expect(gone && boxElsewhereLines(gone, t).wayOut).toBe(t('ws.boxElsewhere.wayOutGone'));
    // An answer that names no template is no promise of a label either.
    const silent = answer({ inCatalogue: true });
    expect(silent && boxElsewhereLines(silent, t).wayOut).toBe(t('ws.boxElsewhere.wayOutNoLabel'));
    expect(t('ws.boxElsewhere.wayOutNoLabel')).not.toBe(t('ws.boxElsewhere.wayOut'));
  });
});
