// The settings page's stick roads of the real program, read as the operator reads them: a named
// pipe chosen as the update file or as the installer is said to be no file, and a data export
// onto a stick whose writes never return (the tests' own FUSE file system) is said to be
// unfinished because the drive does not answer, each in the page's language.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { waitUntil } from './support/peers.mjs';
import { buildDir } from './support/station.mjs';
import { suite } from './support/station_data.mjs';

const folder = mkdtempSync(join(tmpdir(), 'morvenkast-stick-words-'));
const pipedUpdate = join(folder, 'update.mks');
const pipedInstaller = join(folder, 'setup.exe');
execFileSync('mkfifo', [pipedUpdate, pipedInstaller]);
const stickFiles = join(folder, 'stick-files');
const stick = join(folder, 'stick');
mkdirSync(stickFiles);
mkdirSync(stick);
const report = join(stick, 'report.mkr');

/** The stick whose every write hangs, mounted; or why it cannot be here. */
async function mountStuckStick() {
  const program = join(buildDir, 'tests', 'support', 'morvenkast_test_stuck_fs');
  if (!existsSync(program)) return { why: `no ${program} (libfuse3 missing when the tests were built)` };
  if (!existsSync('/dev/fuse')) return { why: 'no FUSE here: /dev/fuse is missing' };
  const child = spawn(program, [stickFiles, stick, 'write:*'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((done) => child.once('exit', done));
  const mounted = () => readFileSync('/proc/self/mountinfo', 'utf8').includes(` ${stick} `);
  try {
    await waitUntil(() => mounted() || child.exitCode !== null, 'the stick mounted');
  } catch {
    child.kill('SIGKILL');
    return { why: 'the FUSE file system did not mount' };
  }
  if (!mounted()) return { why: `cannot mount a FUSE file system here: ${output}` };
  return {
    hangs: () => output.includes('hang ['),
    async unmount() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

describe('the stick roads in the language of the station', () => {
  // Each file choice of the page, in the order the test makes them.
  const ctx = suite(async () => {}, {
    env: { MORVENKAST_TEST_DIALOG_ANSWERS: JSON.stringify([pipedUpdate, pipedInstaller, report]) },
  });
  let stuck;
  before(async () => {
    stuck = await mountStuckStick();
  });
  after(async () => {
    await stuck?.unmount?.();
    rmSync(folder, { recursive: true, force: true });
  });

  it('says a pipe is no file, and an export onto a silent stick is unfinished', async (t) => {
    const { page, context, consoleErrors } = await ctx.open();
    await page.click('[data-tab-id="settings"]');
    const toast = page.locator('[data-testid="settings-toast"]');

    await page.getByRole('button', { name: 'Импорт обновления (.mks)' }).click();
    await toast.waitFor();
    assert.equal(
      await toast.textContent(),
      `Файл не прочитан: ${pipedUpdate} — не файл, а папка, канал или устройство. Ничего не импортировано. Выберите сам файл.`,
    );

    const panel = page.locator('[data-testid="updates-panel"]');
    await panel.getByRole('button', { name: 'Установить с USB (.exe)' }).click();
    await panel.locator('[data-testid="update-error-cause"]').waitFor();
    assert.equal(await panel.locator('[data-testid="update-status"]').textContent(), 'Выбран не файл, а папка, канал или устройство. Выберите сам файл установщика.');
    assert.equal(await panel.locator('[data-testid="update-error-cause"]').textContent(), `Это не файл: ${pipedInstaller}`);

    if (stuck.why) {
      t.diagnostic(`the export onto a silent stick is not tried: ${stuck.why}`);
    } else {
      await page.click('[data-lang="en"]');
      await page.getByRole('button', { name: 'Export data (.mkr)' }).click();
      await waitUntil(stuck.hangs, 'the export reached the stick');
      const told = `The export was not finished: the USB drive does not answer (${report}). Remove the drive, insert it again and export once more.`;
      await page.locator('[data-testid="settings-toast"]', { hasText: told }).waitFor({ timeout: 60_000 });
      assert.equal(existsSync(join(stickFiles, 'report.mkr')), false);
    }
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });
});
