/**
 * Matching of two sequences by equal elements (a longest common subsequence), used to find which
 * blocks and lines of a document were left as they were. Common heads and tails are matched
 * first, so a single edit costs time in proportion to the length, not its square.
 */

/** Above this many cells the middle part is left unmatched rather than filling a huge table. */
const MAX_TABLE_CELLS = 4_000_000;

/**
 * For each element of `after`, the index of the element of `before` it was matched with, or -1.
 * Matched indices rise strictly, so the matched elements keep their order.
 */
export function matchSequences<T>(before: readonly T[], after: readonly T[]): number[] {
  const match = new Array<number>(after.length).fill(-1);
  let head = 0;
  while (head < before.length && head < after.length && before[head] === after[head]) {
    match[head] = head;
    head++;
  }
  let tailBefore = before.length;
  let tailAfter = after.length;
  while (tailBefore > head && tailAfter > head && before[tailBefore - 1] === after[tailAfter - 1]) {
    tailBefore--;
    tailAfter--;
    match[tailAfter] = tailBefore;
  }
  const rows = tailBefore - head;
  const columns = tailAfter - head;
  if (rows === 0 || columns === 0 || rows * columns > MAX_TABLE_CELLS) return match;

  // lengths[i][j]: the longest common subsequence of before[head+i..] and after[head+j..].
  const width = columns + 1;
  const lengths = new Uint32Array((rows + 1) * width);
  for (let i = rows - 1; i >= 0; i--) {
    for (let j = columns - 1; j >= 0; j--) {
      lengths[i * width + j] =
        before[head + i] === after[head + j]
          ? lengths[(i + 1) * width + j + 1] + 1
          : Math.max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
    }
  }
  let i = 0;
  let j = 0;
  while (i < rows && j < columns) {
    if (before[head + i] === after[head + j]) {
      match[head + j] = head + i;
      i++;
      j++;
    } else if (lengths[(i + 1) * width + j] >= lengths[i * width + j + 1]) {
      i++;
    } else {
      j++;
    }
  }
  return match;
}
