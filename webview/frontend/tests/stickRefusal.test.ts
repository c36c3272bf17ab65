import { describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/lookup';
import { exportRefusalText, importRefusalText } from '../src/shared/stickRefusal';

type Lang = 'en' | 'de' | 'ru';
const tell = (lang: Lang) => (key: string, values?: Record<string, string | number>) => translate(lang, key, values);

describe('stick refusals', () => {
  // [the back end's words, how each road tells them in en, de, ru]
  const cases: ReadonlyArray<{ road: typeof importRefusalText; message: string; texts: Record<Lang, string> }> = [
    {
      road: importRefusalText,
      message: 'Накопитель не отвечает: /media/usb/update.mks',
      texts: {
        en: 'The file was not read: the USB drive does not answer (/media/usb/update.mks). Nothing was imported. Remove the drive, insert it again and try once more.',
        de: 'Die Datei wurde nicht gelesen: Das USB-Laufwerk antwortet nicht (/media/usb/update.mks). Es wurde nichts importiert. Ziehen Sie das Laufwerk ab, stecken Sie es wieder ein und versuchen Sie es erneut.',
        ru: 'Файл не прочитан: USB-носитель не отвечает (/media/usb/update.mks). Ничего не импортировано. Извлеките носитель, вставьте его снова и повторите попытку.',
      },
    },
    {
      road: importRefusalText,
      message: 'Это не файл: /media/usb/update.mks',
      texts: {
        en: 'The file was not read: /media/usb/update.mks is not a file but a folder, a pipe or a device. Nothing was imported. Choose the file itself.',
        de: 'Die Datei wurde nicht gelesen: /media/usb/update.mks ist keine Datei, sondern ein Ordner, eine Pipe oder ein Gerät. Es wurde nichts importiert. Wählen Sie die Datei selbst.',
        ru: 'Файл не прочитан: /media/usb/update.mks — не файл, а папка, канал или устройство. Ничего не импортировано. Выберите сам файл.',
      },
    },
    {
      road: exportRefusalText,
      message: 'Накопитель не отвечает: /media/usb/report.mkr',
      texts: {
        en: 'The export was not finished: the USB drive does not answer (/media/usb/report.mkr). Remove the drive, insert it again and export once more.',
        de: 'Der Export wurde nicht abgeschlossen: Das USB-Laufwerk antwortet nicht (/media/usb/report.mkr). Ziehen Sie das Laufwerk ab, stecken Sie es wieder ein und exportieren Sie erneut.',
        ru: 'Экспорт не завершён: USB-носитель не отвечает (/media/usb/report.mkr). Извлеките носитель, вставьте его снова и повторите экспорт.',
      },
    },
  ];

  it('tells a stick that stopped answering, or a chosen item that is no file, in the page language', () => {
    for (const { road, message, texts } of cases) {
      for (const lang of ['en', 'de', 'ru'] as const) expect(road(message, tell(lang)), `${message} ${lang}`).toBe(texts[lang]);
    }
  });

  it('leaves every other refusal in the back end words', () => {
    for (const road of [importRefusalText, exportRefusalText]) {
      expect(road('Invalid JSON file: syntax error', tell('en'))).toBe('Invalid JSON file: syntax error');
      expect(road('', tell('en'))).toBe('');
    }
  });
});
