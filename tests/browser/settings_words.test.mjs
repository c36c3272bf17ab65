// The settings page in Russian, English and German says every word in the page's language (the
// theme choice, the scale protocols with their descriptions), leaving only names: makers,
// models, acronyms, file extensions, printer profile ids, and the languages' own names in the
// language choice. The demo question's confirm button reads at 4.5:1 or better.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { root } from './support/station.mjs';
import { ipc, suite } from './support/station_data.mjs';

// Names that stand as they are in every language.
const NAMES = new Set([
  'Massa-K', 'Mettler', 'Toledo', 'Shtrih-M', 'Sartorius', 'Minebea', 'Mertech', 'RADWAG', 'OHAUS', 'KERN', 'Sohn', 'Dini', 'Argeo',
  'Dibal', 'Delta', 'Lite', 'Defender', 'Ranger', 'Scout', 'Valor', 'Tscale', 'Ethernet', 'Windows', 'Morvenkast',
]);
const ENDONYMS = ['Русский', 'Українська', 'English', 'Deutsch'];

/** The words of one language's text table (its values), lower-cased. */
function tableWords(lang) {
  const source = readFileSync(join(root, 'webview/frontend/src/i18n/texts', `${lang}.ts`), 'utf8');
  const words = new Set();
  for (const [, , value] of source.matchAll(/^\s*'[^']+':\s*(['"])(.*)\1,?\s*$/gm)) {
    for (const word of value.match(/\p{L}+/gu) ?? []) words.add(word.toLowerCase());
  }
  return words;
}

/** The Latin words of `text` that are no name: an acronym, a maker's or a file's, or a profile id. */
function foreignLatinWords(text) {
  const words = text.match(/[A-Za-z][A-Za-z0-9&'-]*/g) ?? [];
  return words.filter((word) => !/^v\d/.test(word) && !NAMES.has(word) && !ENDONYMS.includes(word) && !/^[A-Z0-9&/-]+$/.test(word) && !/^[a-z0-9]+(-[a-z0-9]+)+$/.test(word) && !new RegExp(`\\.${word}\\b`).test(text));
}

describe('the settings page in the language of the station', () => {
  const ctx = suite(async (station) => {
    // A scale on a protocol whose name and description the station keeps in one language.
    await ipc(station, 'desktop_save_scale_config', { type: 'tcp', protocolId: 'massak_cont', host: '127.0.0.1', port: 9, pollingInterval: 50, stabilityCount: 2 });
  });
  const english = tableWords('en');

  /** The settings page's words (every option of its lists too) in `lang`. */
  async function settingsText(lang) {
    await ipc(ctx.station, 'desktop_set_language', { language: lang });
    const opened = await ctx.open();
    const { page } = opened;
    await page.locator('[data-tab-id="settings"]').click();
    const settings = page.locator('[data-page="settings"]');
    await settings.locator('select option[value="massak_cont"]').waitFor({ state: 'attached' });
    await settings.locator('button[aria-pressed]').first().waitFor();
    return { ...opened, text: await settings.innerText() };
  }

  for (const lang of ['ru', 'en', 'de']) {
    it(`says every word in ${lang}`, async () => {
      const { text, context } = await settingsText(lang);
      if (lang === 'ru') {
        assert.deepEqual(foreignLatinWords(text), [], text);
        assert.match(text, /Massa-K \(непрерывный\)/);
      } else {
        const cyrillic = ENDONYMS.reduce((rest, name) => rest.replaceAll(name, ''), text).match(/\p{Script=Cyrillic}+/gu);
        assert.equal(cyrillic, null, text);
      }
      if (lang === 'de') {
        const german = tableWords('de');
        const englishOnly = foreignLatinWords(text).filter((word) => english.has(word.toLowerCase()) && !german.has(word.toLowerCase()));
        assert.deepEqual(englishOnly, [], text);
      }
      await context.close();
    });
  }

  it("draws the demo question's confirm button at 4.5:1 or better", async () => {
    await ipc(ctx.station, 'desktop_set_language', { language: 'ru' });
    const { page, context } = await ctx.open();
    await page.locator('[data-tab-id="settings"]').click();
    await page.locator('[data-testid="seed-demo"]').click();
    const confirm = page.locator('[data-testid="demo-question-confirm"]');
    await confirm.waitFor();
    // The colours as drawn (a canvas turns any CSS colour into sRGB), then WCAG's contrast ratio.
    const ratio = await confirm.evaluate((button) => {
      const style = getComputedStyle(button);
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 1;
      const g = canvas.getContext('2d', { willReadFrequently: true });
      const rgb = (color) => {
        g.clearRect(0, 0, 1, 1);
        g.fillStyle = color;
        g.fillRect(0, 0, 1, 1);
        return [...g.getImageData(0, 0, 1, 1).data.slice(0, 3)];
      };
      const luminance = (channels) => {
        const [r, gr, b] = channels.map((c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * gr + 0.0722 * b;
      };
      const [a, b] = [luminance(rgb(style.color)), luminance(rgb(style.backgroundColor))];
      return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    });
    assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
    await page.locator('[data-testid="demo-question-cancel"]').click();
    await context.close();
  });
});
