import { describe, expect, it, vi } from 'vitest';
import { adoptSavedLanguage, changeLanguage, LANGUAGE_EVENT, readLanguage } from '../src/i18n/language';
import { LANGUAGES, TEXTS, translate } from '../src/i18n/lookup';
import { demoRefusalText } from '../src/pages/settings/useDataActions';
import { cardEndpoint, connectionName } from '../src/pages/settings/printerProfiles';

const memoryStorage = (initial: Record<string, string> = {}) => {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, value),
    data,
  };
};

describe('text table', () => {
  it('holds the same keys, all non-empty, in every language', () => {
    const ruKeys = Object.keys(TEXTS.ru).sort();
    // 372 keys of the screens, the sidebar's collapse label, the station's texts for unconfirmed
    // labels, boxes that did not close, pallets printed but not closed and packs left without a
    // label, the two of a page opened without its launch token, the texts for scale loss, the
    // simulator, print outcomes and printers not set up, the four printer-language descriptions,
    // the simulator's description and the scale form's two, the reason line and the question
    // before a repeat of an unconfirmed label, and the queue's pack caption and reasons; the
    // finished-run title, the three labels held at the printer, the seven label reasons, the
    // chip's five printer states, the queue's two for a pack labelled by a later job, and the
    // system printer (CUPS) where no Windows spooler is; the fixed-weight screen's label weight,
    // and the print button's wait for a scale reading with the refusal of a pack of no weight;
    // the three for a label refused for its template (the pack's alert, the repeat's and the
    // list's heading); the names of a pack's and a box's label, the three stops of a printer that
    // holds a label, the question before repeating a held label (title, text, button), the three
    // outcomes of a repeat, a box as the last label, and the queue's held state, its reason, what
    // a cancel leaves in the printer and a cancelled TCP job; a box no longer open, and a label
    // held, not confirmed or not printed; a refused template named in the list (with and
    // without its product); the update section's eighteen refusals; the button that confirms
    // the demo's entry; a printer whose status answers cannot confirm a label, and one that
    // stopped answering; the list's heading for labels that did not go out, and a stopped
    // station's pack among them; a label the printer took only part of (a pack's, any other); a
    // listed pack whose page did not send its label, and a box's; a label the
    // system print queue held (the alert's reason and the queue's); what the station's pan says
    // of a load not printed by itself (its pack, before the start, no empty pan between, its
    // number taken) and the question before another pack of it (text, buttons); an installer the
    // station could not start; a label refused for its barcode value (alert, repeat, list
    // heading, named in the list with and without its product) and a box label refused for its
    // template or its value; the theme's three choices, the scale protocols' names and
    // descriptions, the presets' two waits, and the demo refused on a full disk; what the automatic
    // print waits for (eleven badges), a load found at the scale's return, with a net of nothing,
    // waiting for the printer or a product, with another item than its pack's, the question
    // without the weights, the decimal sign and a press refused for a net of nothing; the window's
    // wait while it loads, and a printer check that got no answer; the four of a page that another
    // window works (title, text, its refused command, the take-over button); a page opened with an
    // earlier start's token (title, hint); the four states more that hold a label, each a
    // chip and a held label's words, the demonstration entry's word of the printer; a
    // stick that does not answer (an import and an installer); an export to such a stick, a
    // chosen item that is no file (an import and an installer) and the data export's success;
    // the fixed-weight label weight named by what it is, the reading or the fixed weight less
    // the tray (one key became two); the way out of a page without a taken launch token (the
    // address's field, its button, a token refused, an address without one) and the login's
    // exit; the chip while the printer is first asked; a printer out of reach as a label's
    // reason; a record refused beside another product's open box (title, text with and without
    // its screen, the way out with and without the box's label, its product gone with and
    // without a name, the button, the box closed with and without its label); a scale settings
    // file that cannot be used; a held label its printer let out since (the question before a
    // repeat, the queue's reason), a printer role not set up, and the print button while its
    // label is on its way; a load with its pack that a hand was at, found at the start or at the
    // scale's return, the question after a start or the scale's return (with and without the
    // weights), the question's three words on which item it probably is, and an item lifted
    // without a label (the notice and what to do); the owed labels' box rows (the row, its
    // packs, a stopped station's, not printed, the list's title and heading), a label that may
    // be on paper (a pack's, a box's, the question and its button), one printed by itself, one
    // on its way, and a last label named as not printed or not confirmed; the question before a
    // second copy of a label printed after it was told unprinted (title, text), and the queue's
    // question before it cancels an owed label (title, text, button); a label its printer holds
    // on the list of owed labels (a pack's, a box's, the question before a copy) and one it let
    // out since; a label owed where its role had no printer set; a working screen with no scale
    // where its settings file cannot be used; the way out of another product's open box whose
    // product has no box label template; a load that is no item (its net under the product's
    // least weight, or gathered by the pan itself: the line and a press's refusal of each) and a
    // press whose load left the pan while it was recorded; a label whose job was cancelled in the
    // print queue, and the owed list's count of the older labels it does not show, with the
    // button that shows them.
    expect(ruKeys).toHaveLength(652);
    for (const lang of LANGUAGES) {
      expect(Object.keys(TEXTS[lang]).sort(), lang).toEqual(ruKeys);
      for (const key of ruKeys) expect(TEXTS[lang][key].trim(), `${lang} ${key}`).not.toBe('');
    }
  });

  it('keeps the placeholders of every key in every language', () => {
    const placeholders = (text: string) => (text.match(/\{[a-z]+\}/gi) ?? []).sort();
    for (const key of Object.keys(TEXTS.ru)) {
      for (const lang of LANGUAGES) {
        expect(placeholders(TEXTS[lang][key]), `${lang} ${key}`).toEqual(placeholders(TEXTS.ru[key]));
      }
    }
  });
});

describe('station texts', () => {
  it('names the screen\'s repeat button in the refused-label alert, in every language', () => {
    for (const lang of LANGUAGES) expect(translate(lang, 'ws.printFailed', { num: '3' }), lang).toContain(translate(lang, 'ws.reprintSmall'));
    expect(translate('de', 'ws.printFailed', { num: '3' })).not.toContain('Wiederholen');
  });
});

describe('one word for a pack', () => {
  it('calls a pack "упаковка" in every Russian and Ukrainian text, as the list and the native station do', () => {
    for (const lang of ['ru', 'uk'] as const) {
      const other = Object.entries(TEXTS[lang]).filter(([, text]) => /пачк/i.test(text));
      expect(other, lang).toEqual([]);
    }
  });
});

describe('one word for a product', () => {
  it('calls the catalogue\'s product one way in each language, as the native station does: "товар", "Produkt"', () => {
    // "Artikelnummer" is the product's article number, another thing.
    const other: Record<string, RegExp> = { ru: /продукт/i, uk: /продукт/i, de: /\bArtikel(?!nummer)|artikel\b/ };
    for (const lang of ['ru', 'uk', 'de'] as const) {
      expect(Object.entries(TEXTS[lang]).filter(([, text]) => other[lang].test(text)), lang).toEqual([]);
    }
  });

  it('names a printer connection only by the names its choice shows', () => {
    for (const lang of LANGUAGES) {
      expect(Object.entries(TEXTS[lang]).filter(([, text]) => /Ethernet|\bSerial\b(?! port)|Seriell\b/.test(text)), lang).toEqual([]);
    }
    const ru = (key: string) => translate('ru', key);
    expect(cardEndpoint({ connection: 'tcp', ip: '10.0.0.5', port: 9100 }, ru, false)).toBe('TCP/IP · 10.0.0.5:9100');
    expect(cardEndpoint({ connection: 'serial', serialPort: '/dev/ttyUSB0' }, ru, false)).toBe('COM-порт · /dev/ttyUSB0 · 9600');
    expect(['tcp', 'serial', 'windows_driver'].map((connection) => connectionName(connection, (key) => translate('en', key), false))).toEqual(['TCP/IP', 'Serial port', 'System printer (CUPS)']);
  });
});

describe('one word for a printer state', () => {
  it('names a state on the chip with the word the held label and the queue use for it', () => {
    const cases: Array<[string, string, string, RegExp]> = [
      ['ru', 'ws.printerStatus.buffer-full', 'ws.hold.buffer_full', /памят/i],
      ['uk', 'ws.printerStatus.buffer-full', 'ws.hold.buffer_full', /пам’ят/i],
      ['en', 'ws.printerStatus.buffer-full', 'ws.hold.buffer_full', /memory/i],
      ['de', 'ws.printerStatus.buffer-full', 'ws.hold.buffer_full', /speicher/i],
      ['en', 'ws.printerStatus.unreachable', 'queue.unreachable', /unreachable/i],
    ];
    for (const [lang, chip, other, word] of cases) {
      expect(translate(lang, chip), `${lang} ${chip}`).toMatch(word);
      expect(translate(lang, other), `${lang} ${other}`).toMatch(word);
    }
  });
});

describe('one mark for a number', () => {
  it('writes a pack\'s or a box\'s number one way in each language: "№" in English as in Russian, "Nr." in German', () => {
    const marks: Record<string, RegExp> = { ru: /\bNo\.|Nr\./, uk: /\bNo\.|Nr\./, en: /\bNo\.\s|Nr\./, de: /№|\bNo\.\s/ };
    for (const lang of LANGUAGES) {
      const other = Object.entries(TEXTS[lang]).filter(([, text]) => marks[lang].test(text));
      expect(other, lang).toEqual([]);
    }
  });
});

describe('the demo refused', () => {
  it('on a full disk says in the page language that the records are safe and how much room it needs', () => {
    const reply = { success: false, message: 'failed to reset operational database: failed to copy operational database: database or disk is full', diskFull: true, neededBytes: 2.5 * 1024 * 1024 };
    const told = Object.fromEntries(LANGUAGES.map((lang) => [lang, demoRefusalText(reply, true, (key, values) => translate(lang, key, values))]));
    expect(told.ru).toBe('Демо-режим не включён: на диске нет места. Записи станции не тронуты. Освободите на диске не меньше 3 МБ и попробуйте снова.');
    for (const lang of LANGUAGES) {
      expect(told[lang], lang).toContain(' 3 ');
      expect(told[lang], lang).not.toMatch(/database|operational/);
    }
    expect(told.en).not.toMatch(/[а-яё]/i);
    expect(told.de).not.toMatch(/[а-яё]/i);
    // Any other refusal says what failed in the page language, the station's words after it.
    expect(demoRefusalText({ success: false, message: 'seed failed: x' }, true, (key) => translate('ru', key))).toBe('Не удалось загрузить демо-данные: seed failed: x');
    expect(demoRefusalText(null, false, (key) => translate('de', key))).toBe('Demomodus konnte nicht beendet werden');
  });
});

describe('translate', () => {
  const cases: Array<{ lang: string; key: string; values?: Record<string, string | number>; expected: string }> = [
    { lang: 'ru', key: 'sidebar.weighing', expected: 'Весовой товар' },
    { lang: 'en', key: 'sidebar.weighing', expected: 'Weighted Goods' },
    { lang: 'fr', key: 'queue.title', expected: 'Print Queue' },
    { lang: 'ru', key: 'no.such.key', expected: 'no.such.key' },
    {
      lang: 'ru',
      key: 'operator.switchBlockedBox',
      values: { num: 12 },
      expected: 'Закройте открытый короб №12 (или удалите его в разделе удаления).',
    },
    { lang: 'en', key: 'error.serialNotFound', values: { port: '$&COM3' }, expected: 'Port $&COM3 not found.' },
    { lang: 'en', key: 'error.serialNotFound', values: {}, expected: 'Port {port} not found.' },
    { lang: 'de', key: 'ws.kg', expected: 'kg' },
  ];
  it.each(cases)('$lang $key', ({ lang, key, values, expected }) => {
    expect(translate(lang, key, values)).toBe(expected);
  });

  it('keeps line breaks of multi-line texts', () => {
    expect(translate('ru', 'pallet.errNoPrinter').split('\n')).toEqual([
      'Принтер для паллетного листа не настроен.',
      'Укажите его в Настройках → Принтер.',
    ]);
  });
});

describe('language', () => {
  it('is Russian without a stored code', () => {
    expect(readLanguage(memoryStorage())).toBe('ru');
    expect(readLanguage(memoryStorage({ morvenkast_language: 'uk' }))).toBe('uk');
  });

  it('changes the stored code and tells the screens even when the back end refuses', async () => {
    const storage = memoryStorage();
    const target = new EventTarget();
    const heard = vi.fn();
    target.addEventListener(LANGUAGE_EVENT, heard);
    const logError = vi.fn();
    const saved: string[] = [];
    changeLanguage('de', {
      storage,
      target,
      saveBackendLanguage: (code) => {
        saved.push(code);
        return Promise.reject(new Error('printer config unreadable'));
      },
      logError,
    });
    expect(storage.data.get('morvenkast_language')).toBe('de');
    expect(heard).toHaveBeenCalledTimes(1);
    expect(saved).toEqual(['de']);
    await Promise.resolve();
    await Promise.resolve();
    expect(logError).toHaveBeenCalledWith(
      'Failed to sync language to main process config:',
      expect.any(Error),
    );
  });

  // The printer settings' copy wins at start: a headless station's page starts with empty storage.
  const adoptCases: Array<{ name: string; stored?: string; settings: unknown; adopted: string }> = [
    { name: 'takes the saved language over empty storage', settings: { language: 'de' }, adopted: 'de' },
    { name: 'takes the saved language over another stored one', stored: 'en', settings: { language: 'uk' }, adopted: 'uk' },
    { name: 'keeps the page language when the saved one is the same', stored: 'en', settings: { language: 'en' }, adopted: 'en' },
    { name: 'ignores a code the text table lacks', stored: 'en', settings: { language: 'fr' }, adopted: 'en' },
    { name: 'ignores settings without a language', stored: 'de', settings: { serverIp: '' }, adopted: 'de' },
    { name: 'ignores settings that are no object', settings: null, adopted: 'ru' },
  ];
  it.each(adoptCases)('$name', ({ stored, settings, adopted }) => {
    const storage = memoryStorage(stored ? { morvenkast_language: stored } : {});
    const target = new EventTarget();
    const heard = vi.fn();
    target.addEventListener(LANGUAGE_EVENT, heard);
    const changed = adoptSavedLanguage(settings, { storage, target });
    expect(readLanguage(storage)).toBe(adopted);
    expect(changed).toBe(adopted !== (stored ?? 'ru'));
    expect(heard).toHaveBeenCalledTimes(changed ? 1 : 0);
  });
});
