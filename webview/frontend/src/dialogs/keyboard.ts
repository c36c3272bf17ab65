// Layouts of the on-screen keyboard of the product search.

export type KeyboardLayout = 'ru' | 'en';

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-'];

export const LAYOUT_ROWS: Record<KeyboardLayout, string[][]> = {
  en: [DIGITS, 'qwertyuiop'.split(''), 'asdfghjkl'.split(''), 'zxcvbnm'.split('')],
  ru: [DIGITS, 'йцукенгшщзхъ'.split(''), 'фывапролджэ'.split(''), 'ячсмитьбю'.split('')],
};

/** The character a key types: upper-case letters and "_" for "-" while shift is on. */
export function keyCharacter(key: string, shift: boolean): string {
  if (!shift) return key;
  return key === '-' ? '_' : key.toUpperCase();
}
