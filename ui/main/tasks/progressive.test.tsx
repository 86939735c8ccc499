import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { groupsAtOnce } from "../views/area-work";
import { useRevealedCount } from "./progressive";

describe("useRevealedCount", () => {
  it("renders the first items at once, then the rest in steps after paints, up to the total", async () => {
    const seen: number[] = [];
    const { result } = renderHook(() => {
      const count = useRevealedCount(25, 10, 6);
      seen.push(count);
      return count;
    });
    expect(seen[0]).toBe(10);
    await waitFor(() => expect(result.current).toBe(25));
    // Every step in turn, never past the total.
    expect([...new Set(seen)]).toEqual([10, 16, 22, 25]);
  });

  it("shows everything at once when there is less than the first part", () => {
    const { result } = renderHook(() => useRevealedCount(4, 10, 6));
    expect(result.current).toBe(4);
  });
});

describe("groupsAtOnce", () => {
  it.each([
    { loose: 0, groups: [], expected: 0 },
    { loose: 0, groups: [40, 5], expected: 2 },
    { loose: 500, groups: [3, 3], expected: 2 },
    { loose: 10, groups: [19, 19, 19, 19], expected: 2 },
    { loose: 0, groups: [5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5], expected: 9 },
    // A long group renders only the rows in view, none while below it: it costs its header.
    { loose: 10, groups: [20, 20, 20, 20], expected: 4 },
    { loose: 0, groups: [19, 19, 500, 19], expected: 3 },
  ])(
    "$loose loose tasks and groups of $groups: $expected at once",
    ({ loose, groups, expected }) => {
      expect(groupsAtOnce(loose, groups)).toBe(expected);
    },
  );
});
