import { describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/lookup';
import { importRefusalText } from '../src/shared/stickRefusal';

describe('import refusals', () => {
  it('tells a stick that stopped answering in the page language, with the file', () => {
    const message = 'Накопитель не отвечает: /media/usb/update.mks';
    const cases = [
      ['en', 'The file was not read: the USB drive does not answer (/media/usb/update.mks). Nothing was imported. Remove the drive, insert it again and try once more.'],
      ['de', 'Die Datei wurde nicht gelesen: Das USB-Laufwerk antwortet nicht (/media/usb/update.mks). Es wurde nichts importiert. Ziehen Sie das Laufwerk ab, stecken Sie es wieder ein und versuchen Sie es erneut.'],
      ['ru', 'Файл не прочитан: USB-носитель не отвечает (/media/usb/update.mks). Ничего не импортировано. Извлеките носитель, вставьте его снова и повторите попытку.'],
    ] as const;
    for (const [lang, text] of cases) {
      expect(importRefusalText(message, (key, values) => translate(lang, key, values))).toBe(text);
    }
  });

  it('leaves every other refusal in the back end words', () => {
    const t = (key: string) => translate('en', key);
    expect(importRefusalText('Invalid JSON file: syntax error', t)).toBe('Invalid JSON file: syntax error');
    expect(importRefusalText('', t)).toBe('');
  });
});
