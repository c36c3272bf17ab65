// Runs the browser test files three at a time (each mostly waits on its own station and headless
// browser), the longest first: `node --test` takes them in name order, and a long file started
// among the last ran on alone at the suite's end while the processors idled. Files named on the
// command line run in the order given.
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { run } from 'node:test';
import { spec } from 'node:test/reporters';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The files that take a minute or more on two processors, longest first.
const LONGEST = [
  'line.test.mjs',
  'first_label.test.mjs',
  'owed_labels.test.mjs',
  'two_pages.test.mjs',
  'pan_page.test.mjs',
  'window.test.mjs',
  'line_takeovers.test.mjs',
  'pan_screens.test.mjs',
];

function suiteFiles() {
  const all = readdirSync(here)
    .filter((name) => name.endsWith('.test.mjs'))
    .sort();
  return [...LONGEST.filter((name) => all.includes(name)), ...all.filter((name) => !LONGEST.includes(name))];
}

const named = process.argv.slice(2);
const files = (named.length ? named : suiteFiles()).map((name) => join(here, name));
const stream = run({ files, concurrency: 3 });
stream.on('test:fail', () => {
  process.exitCode = 1;
});
stream.compose(spec).pipe(process.stdout);
