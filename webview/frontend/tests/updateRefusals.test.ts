import { describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/lookup';
import { refusalKey, refusalLines } from '../src/pages/settings/updateRefusals';

// The back end's words as the update section receives them, wrapped as its commands wrap them.
const REFUSALS: ReadonlyArray<readonly [string, string]> = [
  ['Не удалось скачать обновление: signature verification failed: signature key id does not match the public key', 'updates.refusal.otherKey'],
  ['signature verification failed: signature does not match the data', 'updates.refusal.changed'],
  ['Не удалось скачать обновление: signature verification failed: trusted comment signature does not match', 'updates.refusal.changed'],
  ['signature verification failed: legacy signatures are not accepted', 'updates.refusal.badSignature'],
  ['Не удалось скачать обновление: signature: invalid signature length', 'updates.refusal.badSignature'],
  ['decode signature: invalid base64', 'updates.refusal.badSignature'],
  ['no signature beside the installer: /media/usb/morvenkast-setup.exe.minisig', 'updates.refusal.unsigned'],
  ['no release key was built in: this build refuses every installer', 'updates.refusal.noKey'],
  ['update package size or SHA-256 mismatch', 'updates.refusal.digest'],
  ['offline package is not newer than this client', 'updates.refusal.notNewer'],
  ['Не удалось скачать обновление: update package is larger than the limit of 536870912 bytes', 'updates.refusal.tooLarge'],
  ['Ожидается установщик .exe или .msi', 'updates.refusal.notInstaller'],
  ['Файл не найден: /media/usb/gone.exe', 'updates.refusal.notFound'],
  // A named pipe, a device or a folder chosen as the installer: there, but no file.
  ['Это не файл: /media/usb/setup.exe', 'updates.refusal.notAFile'],
  // A signed .msi the system's installer could not be started for.
  ['Не удалось запустить установщик: spawn msiexec: No such file or directory', 'updates.refusal.notStarted'],
  ['Не удалось скачать обновление: update transfer failed: Read', 'updates.refusal.brokenOff'],
  ['Не удалось скачать обновление: Download request failed with status: 404', 'updates.refusal.downloadRefused'],
  ['failed to check for updates: update transfer failed: Connection', 'updates.refusal.unreachable'],
  ['failed to check for updates: Update feed request failed with status: 500', 'updates.refusal.badFeed'],
  ['failed to check for updates: no update feed is configured', 'updates.refusal.noFeed'],
  ['Нет подготовленного обновления. Сначала выполните проверку.', 'updates.refusal.noPending'],
  ['Обновление ещё не загружено.', 'updates.refusal.notDownloaded'],
  // A stick that stopped answering under the signature or the installer.
  ['read installer signature: the stick does not answer', 'updates.refusal.stickSilent'],
  ['read installer: the stick does not answer', 'updates.refusal.stickSilent'],
  // ... or under the installer's look-up.
  ['Накопитель не отвечает: /media/usb/setup.exe', 'updates.refusal.stickSilent'],
];

describe('update refusals', () => {
  it('names what was refused and why for each of the back end refusals', () => {
    for (const [raw, key] of REFUSALS) expect(refusalKey(raw), raw).toBe(key);
  });

  it('says it in the page language with the raw cause beneath', () => {
    const raw = REFUSALS[0][0];
    const cases = [
      ['ru', 'Обновление отклонено: оно подписано не ключом выпуска этой станции.'],
      ['en', "Update refused: it is signed with a key other than this station's release key."],
      ['de', 'Update abgelehnt: Es ist nicht mit dem Freigabeschlüssel dieser Station signiert.'],
      ['uk', 'Оновлення відхилено: його підписано не ключем випуску цієї станції.'],
    ] as const;
    for (const [lang, text] of cases) {
      expect(refusalLines(raw, (key) => translate(lang, key))).toEqual({ text, cause: raw });
    }
    // A broken-off download is told as one, not as the transfer's single word.
    expect(refusalLines('update transfer failed: Read', (key) => translate('de', key)).text).toMatch(/^Die Verbindung zum Update-Server brach/);
    for (const [, key] of REFUSALS) {
      for (const lang of ['ru', 'en', 'de', 'uk']) expect(translate(lang, key), `${lang} ${key}`).not.toBe(key);
    }
  });

  it('leaves words of no known kind as they are, with nothing beneath', () => {
    expect(refusalLines('Не удалось установить обновление: Permission denied', (key) => translate('en', key))).toEqual({
      text: 'Не удалось установить обновление: Permission denied',
      cause: '',
    });
  });
});
