// The settings' update section of the real program: an installer chosen from a USB stick that
// the release key did not sign is refused, nothing runs and no backup is made, and the page says
// in its language what was refused and why, the back end's words beneath; a closed file choice
// says nothing.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { suite } from './support/station_data.mjs';

const stick = mkdtempSync(join(tmpdir(), 'morvenkast-stick-'));
const installer = join(stick, 'morvenkast-setup.exe');
const marker = join(stick, 'ran');
writeFileSync(installer, `#!/bin/sh\ntouch '${marker}'\n`);
chmodSync(installer, 0o755);

// What the station answers depends on whether its build was given a release key: without one
// it refuses every installer, with one this installer has no signature beside it.
const REFUSALS = {
  'no release key was built in: this build refuses every installer': {
    ru: 'Обновление отклонено: станция собрана без ключа выпуска и не устанавливает ни одного обновления.',
    en: 'Update refused: this station was built without a release key and installs no update.',
  },
  [`no signature beside the installer: ${installer}.minisig`]: {
    ru: 'Установщик отклонён: рядом с ним нет файла подписи (.minisig).',
    en: 'Installer refused: there is no signature file (.minisig) beside it.',
  },
};

describe('the update section', () => {
  // The first choice is closed without a file, the second picks the installer.
  const ctx = suite(async () => {}, { env: { MORVENKAST_TEST_DIALOG_ANSWERS: JSON.stringify([null, installer]) } });
  after(() => rmSync(stick, { recursive: true, force: true }));

  it('refuses an unsigned installer from USB in the page language, the cause beneath', async () => {
    const { page, context, consoleErrors } = await ctx.open();
    await page.click('[data-tab-id="settings"]');
    const panel = page.locator('[data-testid="updates-panel"]');
    const status = panel.locator('[data-testid="update-status"]');
    const idle = await status.textContent();
    // A closed choice is no failure: once its answer is in, the section says what it said.
    const closed = page.waitForResponse((r) => r.url().includes('desktop_updater_install_offline'));
    await panel.getByRole('button', { name: 'Установить с USB (.exe)' }).click();
    await closed;
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await status.textContent(), idle);
    assert.equal(await panel.locator('[data-testid="update-error-cause"]').count(), 0);

    await panel.getByRole('button', { name: 'Установить с USB (.exe)' }).click();
    const cause = panel.locator('[data-testid="update-error-cause"]');
    await cause.waitFor();
    const told = REFUSALS[await cause.textContent()];
    assert.ok(told, await cause.textContent());
    assert.equal(await panel.locator('[data-testid="update-status"]').textContent(), told.ru);

    await page.click('[data-lang="en"]');
    await panel.locator('[data-testid="update-status"]', { hasText: told.en }).waitFor();
    assert.equal(existsSync(join(ctx.station.dataDir, 'backups')), false);
    assert.equal(existsSync(marker), false);
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });
});
