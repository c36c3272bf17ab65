// An Aztec symbol's modules, made the way the barcode renderer (bwip-js) makes them, module for
// module: the same message bits (aztecMessage.ts), codewords, layer count and layout. The
// renderer takes a second and more for the 3,067 letters a label may carry, its time growing
// with the square of the value's length; this takes a few milliseconds for the same symbol.

import { aztecMessageBits, bits } from './aztecMessage';

/** The modules of a square symbol, row by row from the top, 1 for a dark module. */
export interface ModuleMatrix {
  size: number;
  modules: Uint8Array;
}

/** Format, layers, codewords and bits per codeword of each symbol, smallest first. */
const METRICS: readonly [boolean, number, number, number][] = [
  [true, 1, 17, 6],
  [false, 1, 21, 6],
  [true, 2, 40, 6],
  [false, 2, 48, 6],
  [true, 3, 51, 8],
  [false, 3, 60, 8],
  [true, 4, 76, 8],
  [false, 4, 88, 8],
  ...[120, 156, 196, 240].map((words, i): [boolean, number, number, number] => [false, 5 + i, words, 8]),
  ...[230, 272, 316, 364, 416, 470, 528, 588, 652, 720, 790, 864, 940, 1020].map((words, i): [boolean, number, number, number] => [false, 9 + i, words, 10]),
  ...[920, 992, 1066, 1144, 1224, 1306, 1392, 1480, 1570, 1664].map((words, i): [boolean, number, number, number] => [false, 23 + i, words, 12]),
];

/** Reed-Solomon check words over GF(2^bits) for `data`. */
function checkWords(data: readonly number[], count: number, wordBits: number): number[] {
  const field = 2 ** wordBits;
  const poly = { 4: 19, 6: 67, 8: 301, 10: 1033, 12: 4201 }[wordBits] as number;
  const alog = [1];
  for (let i = 1; i < field; i += 1) {
    let next = alog[i - 1] * 2;
    if (next >= field) next ^= poly;
    alog.push(next);
  }
  const log = new Array<number>(field).fill(0);
  for (let i = 1; i < field; i += 1) log[alog[i]] = i;
  const order = field - 1;
  const product = (a: number, b: number) => (a === 0 || b === 0 ? 0 : alog[(log[a] + log[b]) % order]);
  const coeffs = [1, ...new Array<number>(count).fill(0)];
  for (let i = 1; i <= count; i += 1) {
    coeffs[i] = coeffs[i - 1];
    for (let j = i - 1; j >= 1; j -= 1) coeffs[j] = coeffs[j - 1] ^ product(coeffs[j], alog[i]);
    coeffs[0] = product(coeffs[0], alog[i]);
  }
  const lfsr = new Array<number>(count).fill(0);
  for (const word of data) {
    const t = word ^ lfsr[0];
    for (let j = 0; j < count - 1; j += 1) lfsr[j] = lfsr[j + 1] ^ product(coeffs[count - j - 1], t);
    lfsr[count - 1] = product(coeffs[0], t);
  }
  return lfsr;
}

/** The message's bits cut into codewords, a codeword of all zeros or all ones broken by a stuffed bit. */
function codewords(message: string, wordBits: number): number[] {
  const words: number[] = [];
  let m = 0;
  while (m < message.length) {
    let word: string;
    if (message.length - m >= wordBits) {
      const head = message.slice(m, m + wordBits - 1);
      let last = message[m + wordBits - 1];
      if (!head.includes('1')) {
        last = '1';
        m -= 1;
      }
      if (!head.includes('0')) {
        last = '0';
        m -= 1;
      }
      word = head + last;
    } else {
      word = message.slice(m).padEnd(wordBits, '1');
      if (!word.includes('0')) word = `${word.slice(0, -1)}0`;
    }
    words.push(parseInt(word, 2));
    m += wordBits;
  }
  return words;
}

/**
 * The modules of the Aztec symbol of `message` (its bytes, each under 256), compact or full, or
 * null where no symbol of that format holds it.
 */
export function aztecMatrix(message: readonly number[], compact: boolean): ModuleMatrix | null {
  const msgbits = aztecMessageBits(message);
  const metric = METRICS.find(([isCompact, , words, wordBits]) => {
    const check = msgbits.length === 0 ? 0 : Math.ceil(Math.fround((words * 23) / 100 + 3));
    return isCompact === compact && Math.ceil(msgbits.length / wordBits) <= words - check;
  });
  if (!metric) return null;
  const [, layers, ncws, wordBits] = metric;
  const data = codewords(msgbits, wordBits);
  if (data.length > ncws) return null;
  const words = [...data, ...checkWords(data, ncws - data.length, wordBits)];

  const modeValue = compact ? (layers - 1) * 64 + (data.length - 1) : (layers - 1) * 2048 + (data.length - 1);
  const modeData = compact ? [(modeValue >> 4) & 15, modeValue & 15] : [(modeValue >> 12) & 15, (modeValue >> 8) & 15, (modeValue >> 4) & 15, modeValue & 15];
  const modeWords = [...modeData, ...checkWords(modeData, compact ? 5 : 6, 4)];
  const modebits = modeWords.map((word) => bits(word, 4)).join('');

  const dataLength = layers * layers * 16 + layers * (compact ? 88 : 112);
  const databits = new Uint8Array(dataLength);
  const offset = dataLength - ncws * wordBits;
  words.forEach((word, i) => {
    for (let b = 0; b < wordBits; b += 1) databits[offset + wordBits * i + b] = (word >> (wordBits - 1 - b)) & 1;
  });

  let fw = compact ? 9 : 12;
  let size = fw + layers * 4 + 2;
  let mid = Math.trunc((size - 1) / 2) * size + Math.trunc((size - 1) / 2);
  let pixs = new Int8Array(size * size).fill(-1);
  const at = (x: number, y: number) => x - y * size + mid;
  let i = 0;
  for (let layer = 1; layer <= layers; layer += 1) {
    const lwid = fw + layer * 4;
    for (let pos = 0; pos < lwid * 8; pos += 1) {
      const half = Math.trunc(pos / 2);
      const dir = Math.trunc(half / lwid);
      const along = half % lwid;
      const across = layer * 2 + (pos % 2);
      const index =
        dir === 0
          ? at(-Math.trunc((lwid - 1) / 2) + 1 + along, Math.trunc((fw - 1) / 2) + across)
          : dir === 1
            ? at(Math.trunc(fw / 2) + across, Math.trunc((lwid - 1) / 2) - 1 - along)
            : dir === 2
              ? at(-(-Math.trunc(lwid / 2) + 1 + along), -(Math.trunc(fw / 2) + across))
              : at(-(Math.trunc((fw - 1) / 2) + across), -(Math.trunc(lwid / 2) - 1 - along));
      pixs[index] = databits[dataLength - i - 1];
      i += 1;
    }
  }
  if (!compact) {
    // The reference grid: every sixteenth row and column from the centre, the rest moved around it.
    fw = 13;
    size = fw + layers * 4 + 2 + Math.trunc((layers + 10.5) / 7.5 - 1) * 2;
    mid = Math.trunc((size * size) / 2);
    const grid = new Int8Array(size * size).fill(-2);
    const half = Math.trunc(size / 2);
    for (let line = 0; line <= half; line += 16) {
      for (let j = 0; j < size; j += 1) {
        const v = (half + j + line + 1) % 2;
        grid[at(-half + j, line)] = v;
        grid[at(-half + j, -line)] = v;
        grid[at(line, -half + j)] = v;
        grid[at(-line, -half + j)] = v;
      }
    }
    let from = 0;
    for (let k = 0; k < grid.length; k += 1) {
      if (grid[k] === -2) {
        grid[k] = pixs[from];
        from += 1;
      }
    }
    pixs = grid;
  }
  fw = Math.trunc(fw / 2);
  for (let x = -fw; x <= fw; x += 1) {
    for (let y = -fw; y <= fw; y += 1) pixs[at(x, y)] = (Math.max(Math.abs(x), Math.abs(y)) + 1) % 2;
  }
  const marks: [number, number, number][] = [
    [-(fw + 1), fw, 1],
    [-(fw + 1), fw + 1, 1],
    [-fw, fw + 1, 1],
    [fw + 1, fw + 1, 1],
    [fw + 1, fw, 1],
    [fw + 1, -fw, 1],
    [fw, fw + 1, 0],
    [fw + 1, -(fw + 1), 0],
    [fw, -(fw + 1), 0],
    [-fw, -(fw + 1), 0],
    [-(fw + 1), -(fw + 1), 0],
    [-(fw + 1), -fw, 0],
  ];
  for (const [x, y, v] of marks) pixs[at(x, y)] = v;
  modePlaces(compact).forEach(([x, y], k) => (pixs[at(x, y)] = modebits.charCodeAt(k) - 48));
  return { size, modules: Uint8Array.from(pixs, (v) => (v === 1 ? 1 : 0)) };
}

/** Where the mode message's bits go around the bullseye, first to last. */
function modePlaces(compact: boolean): [number, number][] {
  const reach = compact ? 5 : 7;
  const side = compact ? [-3, -2, -1, 0, 1, 2, 3] : [-5, -4, -3, -2, -1, 1, 2, 3, 4, 5];
  const down = [...side].reverse();
  return [
    ...side.map((x): [number, number] => [x, reach]),
    ...down.map((y): [number, number] => [reach, y]),
    ...down.map((x): [number, number] => [x, -reach]),
    ...side.map((y): [number, number] => [-reach, y]),
  ];
}
