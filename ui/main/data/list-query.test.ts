import { describe, expect, it } from "vitest";
import type { Task } from "../../shared/bindings";
import { installFakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { vaultKeys } from "./keys";
import { shareListElements } from "./list-query";
import { createQueryClient } from "./query-client";
import { tasksQuery } from "./tasks";

describe("shareListElements", () => {
  const a = task("a", { body: "Notes" });
  const b = task("b");
  const c = task("c");
  const previous = [a, b, c];

  it.each([
    // [case, next list, whether the previous list comes back, indexes whose element is kept]
    ["the same list", previous, true, [0, 1, 2]],
    ["equal copies of every element", previous.map((t) => ({ ...t })), true, [0, 1, 2]],
    ["one element changed", [a, { ...b, title: "Renamed" }, c], false, [0, 2]],
    ["one element replaced by an equal copy", [a, { ...b }, c], true, [0, 1, 2]],
    ["an element added at the end", [a, b, c, task("d")], false, [0, 1, 2]],
    ["the last element gone", [a, b], false, [0, 1]],
    ["two elements swapped", [b, a, c], false, [2]],
    ["an empty list", [], false, []],
  ] as const)("%s", (_, next, same, keptIndexes) => {
    const shared = shareListElements(previous, next) as Task[];
    expect(shared === previous).toBe(same);
    expect(shared).toEqual(next);
    const kept = shared.flatMap((element, index) => (element === previous[index] ? [index] : []));
    expect(kept).toEqual(keptIndexes);
  });

  it("keeps the parts of a changed element that did not change", () => {
    const before = [{ id: "p", tags: ["x", "y"], title: "Old" }];
    const next = [{ id: "p", tags: ["x", "y"], title: "New" }];
    const [shared] = shareListElements(before, next) as typeof next;
    expect(shared.title).toBe("New");
    expect(shared.tags).toBe(before[0].tags);
  });

  it.each([
    ["no previous data", undefined, [a]],
    ["a record", { id: "a", body: "x" }, { id: "a", body: "x" }],
  ] as const)("shares as the library does with %s", (_, before, next) => {
    const shared = shareListElements(before, next);
    expect(shared).toEqual(next);
    if (before !== undefined) expect(shared).toBe(before);
  });

  it("compares records whose long texts wait to be decoded by their texts, decoding none", async () => {
    const ipc = installFakeIpc();
    const list = () => [task("a", { body: "Notes of a" }), task("b", { body: "Notes of b" })];
    let answer = list();
    ipc.on("list_tasks", () => ipc.deferMembers(answer, ["body"]));
    const client = createQueryClient();
    await client.fetchQuery(tasksQuery());
    const cached = client.getQueryData<Task[]>(vaultKeys.tasks())!;
    const refetch = async () => {
      await client.fetchQuery({ ...tasksQuery(), staleTime: 0 });
      return client.getQueryData<Task[]>(vaultKeys.tasks())!;
    };

    // The same answer again: the cached list, nothing decoded.
    answer = list();
    expect(await refetch()).toBe(cached);
    expect(ipc.decodes).toBe(0);

    // One note changed outside: only its record is new. (Identity is checked with ===: a
    // matcher's message would compare the records deeply, and so decode them.)
    answer = list();
    answer[1] = { ...answer[1], body: "Changed" };
    const changed = await refetch();
    expect(ipc.decodes).toBe(0);
    expect([changed === cached, changed[0] === cached[0], changed[1] === cached[1]]).toEqual([
      false,
      true,
      false,
    ]);
    expect(changed[1].body).toBe("Changed");

    // A note read before (decoded) against the same one waiting: equal, so kept.
    answer = list();
    answer[1] = { ...answer[1], body: "Changed" };
    expect(await refetch()).toBe(changed);
    // A title changed beside a waiting note: a new record, the note still right.
    answer = list();
    answer[0] = { ...answer[0], title: "Renamed" };
    answer[1] = { ...answer[1], body: "Changed" };
    const renamed = await refetch();
    expect(renamed[0] === changed[0]).toBe(false);
    expect(renamed[0].title).toBe("Renamed");
    expect(renamed[0].body).toBe("Notes of a");
    client.clear();
  });

  it("gives a refetched tasks list that equals the cached one back as the cached list", async () => {
    const ipc = installFakeIpc();
    ipc.on("list_tasks", () => [task("a"), task("b")]);
    const client = createQueryClient();
    await client.fetchQuery(tasksQuery());
    const cached = client.getQueryData<Task[]>(vaultKeys.tasks());
    await client.fetchQuery({ ...tasksQuery(), staleTime: 0 });
    expect(client.getQueryData(vaultKeys.tasks())).toBe(cached);

    // A write of one task keeps every other task as the same object.
    client.setQueryData<Task[]>(vaultKeys.tasks(), (list) =>
      list?.map((t) => (t.id === "b" ? { ...t, body: "Typed" } : { ...t })),
    );
    const written = client.getQueryData<Task[]>(vaultKeys.tasks())!;
    expect(written).not.toBe(cached);
    expect(written[0]).toBe(cached![0]);
    expect(written[1].body).toBe("Typed");
    client.clear();
  });
});
