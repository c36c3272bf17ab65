// The bits an Aztec symbol carries for a message, as the barcode renderer (bwip-js) writes them:
// the cheapest run of its modes (upper, lower, mixed, punctuation, digits, bytes), the renderer's
// way of weighing them. The renderer keeps every candidate run as an array it copies at each
// character, which takes time growing with the square of the value's length; here candidates
// share what they have in common.

// Modes of the encoder, and the codes it writes in a run (latches, shifts, pairs of punctuation).
const U = 0;
const L = 1;
const M = 2;
const P = 3;
const D = 4;
const B = 5;
const LU = -2;
const LL = -3;
const LM = -4;
const LP = -5;
const LD = -6;
const SU = -7;
const SP = -8;
const SB = -9;
const FL = -10;
const P2 = -11;
const P3 = -12;
const P4 = -13;
const P5 = -14;
const NONE = -99;
const E = 1_000_000;

const c = (text: string) => text.charCodeAt(0);
// Per value of a code word: the character each mode writes with it.
const CHARMAPS: readonly (readonly number[])[] = [
  [SP, SP, SP, FL, SP],
  [32, 32, 32, 13, 32],
  [c('A'), c('a'), 1, P2, c('0')],
  [c('B'), c('b'), 2, P3, c('1')],
  [c('C'), c('c'), 3, P4, c('2')],
  [c('D'), c('d'), 4, P5, c('3')],
  [c('E'), c('e'), 5, c('!'), c('4')],
  [c('F'), c('f'), 6, c('"'), c('5')],
  [c('G'), c('g'), 7, c('#'), c('6')],
  [c('H'), c('h'), 8, c('$'), c('7')],
  [c('I'), c('i'), 9, c('%'), c('8')],
  [c('J'), c('j'), 10, c('&'), c('9')],
  [c('K'), c('k'), 11, c("'"), c(',')],
  [c('L'), c('l'), 12, 40, c('.')],
  [c('M'), c('m'), 13, 41, LU],
  [c('N'), c('n'), 27, c('*'), SU],
  [c('O'), c('o'), 28, c('+'), NONE],
  [c('P'), c('p'), 29, c(','), NONE],
  [c('Q'), c('q'), 30, c('-'), NONE],
  [c('R'), c('r'), 31, c('.'), NONE],
  [c('S'), c('s'), c('@'), c('/'), NONE],
  [c('T'), c('t'), 92, c(':'), NONE],
  [c('U'), c('u'), c('^'), c(';'), NONE],
  [c('V'), c('v'), c('_'), c('<'), NONE],
  [c('W'), c('w'), c('`'), c('='), NONE],
  [c('X'), c('x'), c('|'), c('>'), NONE],
  [c('Y'), c('y'), c('~'), c('?'), NONE],
  [c('Z'), c('z'), 127, c('['), NONE],
  [LL, SU, LL, c(']'), NONE],
  [LM, LM, LU, c('{'), NONE],
  [LD, LD, LP, c('}'), NONE],
  [SB, SB, SB, LU, NONE],
];

const CHARVALS: readonly Map<number, number>[] = [0, 1, 2, 3, 4].map((mode) => {
  const values = new Map<number, number>();
  CHARMAPS.forEach((row, value) => values.set(row[mode], value));
  return values;
});

const PAIRS = new Map<number, number>([
  [13 * 256 + 10, P2],
  [c('.') * 256 + 32, P3],
  [c(',') * 256 + 32, P4],
  [c(':') * 256 + 32, P5],
]);

const LATCH_BITS = [
  [0, 5, 5, 10, 5, 10],
  [9, 0, 5, 10, 5, 10],
  [5, 5, 0, 5, 10, 10],
  [5, 10, 10, 0, 10, 15],
  [4, 9, 9, 14, 0, 14],
  [0, 0, 0, 0, 0, 0],
];
const LATCHES: readonly (readonly (readonly number[])[])[] = [
  [[], [LL], [LM], [LM, LP], [LD], [SB]],
  [[LD, LU], [], [LM], [LM, LP], [LD], [SB]],
  [[LU], [LL], [], [LP], [LU, LD], [SB]],
  [[LU], [LU, LL], [LU, LM], [], [LU, LD], [LU, SB]],
  [[LU], [LU, LL], [LU, LM], [LU, LM, LP], [], [LU, SB]],
  [[LU], [LL], [LM], [], [], []],
];
const SHIFT_BITS = [
  [E, E, E, 5, E],
  [5, E, E, 5, E],
  [E, E, E, 5, E],
  [E, E, E, E, E],
  [4, E, E, 4, E],
];
const CHAR_BITS = [5, 5, 5, 5, 4, 8];

/** A run of codes, shared with the runs it grew from. */
interface Run {
  code: number;
  before: Run | null;
  length: number;
  /** Codes since the last byte-mode shift, or since the start. */
  sinceByteShift: number;
  /** The last latch or byte-mode shift up to this code, where a punctuation pair looks back to. */
  stop: Run | null;
}

const isStop = (code: number) => code === SB || (code < 0 && code >= LD);

function extend(run: Run | null, code: number): Run {
  const next: Run = { code, before: run, length: (run?.length ?? 0) + 1, sinceByteShift: code === SB ? 0 : (run?.sinceByteShift ?? 0) + 1, stop: null };
  next.stop = isStop(code) ? next : (run?.stop ?? null);
  return next;
}

function extendAll(run: Run | null, codes: readonly number[]): Run | null {
  let out = run;
  for (const code of codes) out = extend(out, code);
  return out;
}

/** The run with its codes from `index` on replaced by `tail`. */
function replaceFrom(run: Run | null, index: number, tail: readonly number[]): Run | null {
  let keep = run;
  while (keep && keep.length > index) keep = keep.before;
  return extendAll(keep, tail);
}

/** Codes of the run from `index` on, first to last. */
function codesFrom(run: Run | null, index: number): number[] {
  const codes: number[] = [];
  for (let at = run; at && at.length > index; at = at.before) codes.push(at.code);
  return codes.reverse();
}

/** The cheapest run of modes and characters for the message's bytes. */
function cheapestRun(message: readonly number[]): number[] {
  let curlen = [0, E, E, E, E, E];
  let curseq: (Run | null)[] = [null, null, null, null, null, null];
  let backto = U;
  let lastchar = -1;
  for (const char of message) {
    for (;;) {
      let improved = false;
      for (let x = 0; x < 6; x += 1) {
        for (let y = 0; y < 6; y += 1) {
          if (x === B && y !== backto) continue;
          const cost = curlen[x] + LATCH_BITS[x][y];
          if (cost < curlen[y]) {
            curlen[y] = cost;
            curseq[y] = extendAll(curseq[x], LATCHES[x][y]);
            if (y === B) backto = x === P || x === D ? U : x;
            improved = true;
          }
        }
      }
      if (!improved) break;
    }
    const nxtlen = [E, E, E, E, E, E];
    const nxtseq: (Run | null)[] = [null, null, null, null, null, null];
    for (let x = 0; x < 6; x += 1) {
      if (x !== B && !CHARVALS[x].has(char)) continue;
      const cost = curlen[x] + CHAR_BITS[x];
      if (cost < nxtlen[x]) {
        nxtlen[x] = cost;
        nxtseq[x] = extend(curseq[x], char);
      }
      if (x === B) continue;
      for (let y = 0; y < B; y += 1) {
        if (x === y) continue;
        const shifted = curlen[y] + SHIFT_BITS[y][x] + CHAR_BITS[x];
        if (shifted < nxtlen[y]) {
          nxtlen[y] = shifted;
          nxtseq[y] = extendAll(curseq[y], [x === U ? SU : SP, char]);
        }
      }
    }
    const pair = lastchar >= 0 ? PAIRS.get(lastchar * 256 + char) : undefined;
    if (pair !== undefined) {
      for (let i = 0; i < B; i += 1) {
        let inP = true;
        if (i === M) inP = lastchar !== 13;
        else if (i === D) inP = lastchar !== 44 && lastchar !== 46;
        const run = curseq[i];
        const length = run?.length ?? 0;
        if (!(inP && curlen[i] < nxtlen[i])) continue;
        // The previous character, a few codes from the end at most, and what it was written in
        // since the last latch or byte-mode shift before it.
        let last = run;
        while (last && last.code !== lastchar) last = last.before;
        if (!last) continue;
        let lastidx = last.length - 1;
        let lastld = false;
        const lastsp = last.before?.code === SP;
        const stop = last.before?.stop ?? null;
        if (stop?.code === SB) lastidx = -1;
        else if (stop) {
          if (i === P) lastld = stop.code === LD;
          else if (stop.code !== LP) inP = lastsp;
        }
        if (!(inP && lastidx >= 0)) continue;
        nxtlen[i] = curlen[i];
        if (lastidx < length - 1) {
          const after = codesFrom(run, lastidx + 1);
          if (i === P) {
            if (lastld) nxtlen[i] += 1;
            nxtseq[i] = replaceFrom(run, lastidx, [...after, pair]);
          } else {
            nxtseq[i] = replaceFrom(run, lastidx, [pair, ...after]);
          }
        } else {
          nxtseq[i] = replaceFrom(run, length - 1, [pair]);
        }
      }
    }
    if ((nxtseq[B]?.length ?? 0) > 0 && nxtseq[B]?.sinceByteShift === 32) nxtlen[B] += 11;
    curlen = nxtlen;
    curseq = nxtseq;
    lastchar = char;
  }
  let best = E;
  let seq: Run | null = null;
  for (let i = 0; i < 6; i += 1) {
    if (curlen[i] < best) {
      best = curlen[i];
      seq = curseq[i];
    }
  }
  return codesFrom(seq, 0);
}

export function bits(value: number | undefined, width: number): string {
  if (value === undefined || value < 0 || value >= 2 ** width) throw new Error('aztec: no code for a character');
  return value.toString(2).padStart(width, '0');
}

const encode = (mode: number, code: number) => bits(CHARVALS[mode].get(code), mode === D ? 4 : 5);
const LATCHED = new Map([
  [LU, U],
  [LL, L],
  [LM, M],
  [LP, P],
  [LD, D],
  [SB, B],
]);

function runBits(seq: readonly number[]): string {
  const out: string[] = [];
  let state = U;
  let i = 0;
  while (i < seq.length) {
    if (state !== B) {
      const char = seq[i];
      out.push(encode(state, char));
      i += 1;
      if (char === SU || char === SP) {
        out.push(encode(char === SU ? U : P, seq[i]));
        i += 1;
      }
      state = LATCHED.get(char) ?? state;
    } else {
      let count = 0;
      while (i + count < seq.length && seq[i + count] >= 0 && count !== 2078) count += 1;
      if (count <= 31) out.push(bits(count, 5));
      else out.push(bits(0, 5), bits(count - 31, 11));
      for (let n = 0; n < count; n += 1) {
        out.push(bits(seq[i], 8));
        i += 1;
      }
      if (i < seq.length) {
        const char = seq[i];
        i += 1;
        if (char === LU || char === LL || char === LM) state = LATCHED.get(char) as number;
      }
    }
  }
  return out.join('');
}

/** The bits of the cheapest run of modes for the message's bytes (each under 256). */
export function aztecMessageBits(message: readonly number[]): string {
  return runBits(cheapestRun(message));
}
