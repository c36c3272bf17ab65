// A repeatable walk for the tests of a line at its own pace, so a failure can be run again from
// its seed.

/** Numbers between `low` and `high`, the same ones for the same `seed`. */
export function randomOf(seed) {
  let state = seed >>> 0;
  return (low, high) => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return low + (state / 2 ** 32) * (high - low);
  };
}
