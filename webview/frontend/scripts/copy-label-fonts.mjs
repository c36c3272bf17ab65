// Copies the label fonts (TrueType) from the npm font packages into public/fonts/label-fonts,
// so the page and the label rasteriser draw with the same files the build ships; nothing is
// fetched at run time.
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const target = join(root, 'public', 'fonts', 'label-fonts');
const families = ['Inter', 'Roboto', 'Montserrat', 'Ubuntu'];
const weights = [
  ['400Regular', 'Regular'],
  ['700Bold', 'Bold'],
];

mkdirSync(target, { recursive: true });
for (const family of families) {
  const pkg = join(root, 'node_modules', '@expo-google-fonts', family.toLowerCase());
  for (const [folder, style] of weights) {
    const source = join(pkg, folder, `${family}_${folder}.ttf`);
    copyFileSync(source, join(target, `${family}-${style}.ttf`));
  }
}
