import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Area, Project, Task, TaskUpdate } from "../../shared/bindings";
import { DEEP_LINK_EVENT } from "../../shared/platform/deep-link";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { vaultKeys } from "../data/keys";
import { createQueryClient } from "../data/query-client";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import {
  handleDeepLinks,
  listenForDeepLinks,
  parseDeepLink,
  runDeepLink,
  type DeepLinkCommand,
} from "./deep-links";

describe("parseDeepLink", () => {
  it.each<[string, DeepLinkCommand]>([
    ["quorla://open?view=this-week", { type: "open-view", view: "this-week" }],
    ["quorla://open?view=today", { type: "open-view", view: "today" }],
    ["quorla://open?view=inbox", { type: "open-view", view: "inbox" }],
    ["quorla://open?view=calendar", { type: "open-view", view: "calendar" }],
    ["quorla://open?view=no-area", { type: "open-view", view: "no-area" }],
    ["quorla://open?path=/a/b.md", { type: "open-path", path: "/a/b.md" }],
    // Query values are decoded as a web address's are.
    [
      "quorla://open?path=%2Fvault%2Ftasks%2Fcall%20bob.md",
      { type: "open-path", path: "/vault/tasks/call bob.md" },
    ],
    ["quorla://open?path=/a+b.md", { type: "open-path", path: "/a b.md" }],
    ["quorla://open?path=/caf%C3%A9.md", { type: "open-path", path: "/café.md" }],
    // The first of a repeated key counts; an empty value is no value; a fragment is ignored.
    ["quorla://open?view=inbox&view=today", { type: "open-view", view: "inbox" }],
    ["quorla://open?path=&view=inbox", { type: "open-view", view: "inbox" }],
    ["quorla://open?view=inbox#today", { type: "open-view", view: "inbox" }],
    ["quorla://new", { type: "new", options: {} }],
    ["quorla://new?", { type: "new", options: {} }],
    ["quorla://new?title=Buy+milk", { type: "new", options: { title: "Buy milk" } }],
    [
      "quorla://new?title=Call%20Bob&status=waiting&due=2025-13-01&project=work",
      { type: "new", options: { title: "Call Bob", project: "work" } },
    ],
    [
      "quorla://new?status=ready&due=2025-02-28&scheduled=2025-02-30&defer-until=2025-3-01&area=Home&body=%23%20Notes&colour=red",
      {
        type: "new",
        options: { status: "ready", due: "2025-02-28", area: "Home", body: "# Notes" },
      },
    ],
    [
      "quorla://new?title=&status=&scheduled=2024-02-29&defer-until=2025-12-31&project=",
      { type: "new", options: { scheduled: "2024-02-29", deferUntil: "2025-12-31" } },
    ],
    [
      "quorla://new?due=0000-01-01&scheduled=0099-04-30&defer-until=2025-04-31",
      { type: "new", options: { scheduled: "0099-04-30" } },
    ],
  ])("%s", (url, expected) => {
    expect(parseDeepLink(url)).toEqual(expected);
  });

  it.each([
    ["an unknown view", "quorla://open?view=settings"],
    ["a view in another case", "quorla://open?view=Inbox"],
    ["both keys", "quorla://open?path=/a/b.md&view=today"],
    ["neither key", "quorla://open"],
    ["empty keys", "quorla://open?path=&view="],
    ["a relative path", "quorla://open?path=relative.md"],
    ["a percent escape that is none", "quorla://open?view=%zz"],
    ["a trailing slash", "quorla://open/?view=today"],
    ["a slash before the path", "quorla:///open?view=today"],
    ["a further segment", "quorla://open/x?view=today"],
    ["a trailing slash after new", "quorla://new/?title=x"],
    ["another action", "quorla://delete?path=/a.md"],
    ["an escaped action", "quorla://op%65n?view=today"],
    ["the scheme in capitals", "QUORLA://open?view=today"],
    ["another scheme", "https://quorla.app/open?view=today"],
    ["no slashes", "quorla:open?view=today"],
    ["a query only in the fragment", "quorla://open#?view=inbox"],
    ["an empty text", ""],
  ])("is invalid with %s", (_case, url) => {
    expect(parseDeepLink(url)).toEqual({ type: "invalid" });
  });
});

let ipc: FakeIpc;
let client: ReturnType<typeof createQueryClient>;

const navigation = () => useNavigationStore.getState();
const detail = () => useTaskDetailStore.getState();

beforeEach(() => {
  ipc = installFakeIpc();
  client = createQueryClient();
  navigation().resetNavigation();
  detail().closeTask();
  sessionStorage.clear();
  ipc
    .on("plugin:window|unminimize", () => null)
    .on("plugin:window|set_focus", () => null)
    .on("plugin:deep-link|get_current", () => null);
});

afterEach(() => {
  client.clear();
});

function cache(tasks: Task[], projects: Project[] = [], areas: Area[] = []) {
  client.setQueryData(vaultKeys.tasks(), tasks);
  client.setQueryData(vaultKeys.projects(), projects);
  client.setQueryData(vaultKeys.areas(), areas);
}

describe("opening a file or a view", () => {
  const garden = project("g", { title: "Garden", path: "/vault/projects/garden.md" });
  const work = area("w", { title: "Work", path: "/vault/areas/work.md" });
  const roses = task("r", { title: "Plant roses", status: "ready", project: "[[Garden]]" });

  it.each([
    ["a task, in the view it lives in", roses.path, { type: "project", id: "g" }, "r"],
    ["a project", garden.path, { type: "project", id: "g" }, null],
    ["an area", work.path, { type: "area", id: "w" }, null],
  ])("opens %s", async (_case, path, selection, openTask) => {
    cache([roses], [garden], [work]);
    expect(await runDeepLink({ type: "open-path", path }, client)).toBe(true);
    expect(navigation().selection).toEqual(selection);
    expect(detail().openTaskId).toBe(openTask);
    expect(detail().pendingFocusField).toBeNull();
  });

  it("does nothing for a path no cached entity has", async () => {
    cache([roses], [garden], [work]);
    expect(await runDeepLink({ type: "open-path", path: "/vault/tasks/gone.md" }, client)).toBe(
      false,
    );
    expect(navigation().selection).toEqual({ type: "nav", id: "today" });
  });

  it("loads the lists that are not cached yet, as at start", async () => {
    ipc
      .on("list_tasks", () => [roses])
      .on("list_projects", () => [garden])
      .on("list_areas", () => [work]);
    expect(await runDeepLink({ type: "open-path", path: roses.path }, client)).toBe(true);
    expect(detail().openTaskId).toBe("r");
    expect(client.getQueryData(vaultKeys.tasks())).toEqual([roses]);
  });

  it.each([
    ["this-week", { type: "nav", id: "this-week" }],
    ["no-area", { type: "no-area" }],
  ] as const)("opens the view %s", async (view, selection) => {
    expect(await runDeepLink({ type: "open-view", view }, client)).toBe(true);
    expect(navigation().selection).toEqual(selection);
  });
});

describe("creating a task", () => {
  const work = project("p", { title: "Work" });
  const home = area("h", { title: "Home" });

  function answerCreate() {
    ipc.on("create_task", (args) => {
      const options = args.options as Record<string, string | null>;
      return task("new", {
        title: options.title ?? "",
        status: options.status as Task["status"],
        project: options.projectId ? `[[${options.projectId}]]` : null,
        area: options.areaId ? `[[${options.areaId}]]` : null,
      });
    });
  }

  it("makes a New Task in the Inbox and opens it with the title focused", async () => {
    cache([]);
    answerCreate();
    expect(await runDeepLink(parseDeepLink("quorla://new"), client)).toBe(true);
    expect(ipc.callsOf("create_task")).toEqual([
      {
        options: {
          title: "New Task",
          status: "inbox",
          projectId: null,
          areaId: null,
          scheduled: null,
          due: null,
          deferUntil: null,
        },
      },
    ]);
    expect(navigation().selection).toEqual({ type: "nav", id: "inbox" });
    expect([detail().openTaskId, detail().pendingFocusField]).toEqual(["new", "title"]);
    expect(client.getQueryData<Task[]>(vaultKeys.tasks())?.map((t) => t.id)).toEqual(["new"]);
  });

  it.each([
    // An inbox task shows the Inbox even with a project.
    [
      "quorla://new?title=Call%20Bob&status=waiting&project=work",
      "Work",
      null,
      { type: "nav", id: "inbox" },
    ],
    [
      "quorla://new?status=ready&project=WORK&area=home",
      "Work",
      "Home",
      { type: "project", id: "p" },
    ],
    [
      "quorla://new?status=ready&project=%5B%5BWork%5D%5D&area=Home",
      null,
      "Home",
      { type: "area", id: "h" },
    ],
    ["quorla://new?status=blocked&project=Play", null, null, { type: "no-area" }],
  ])(
    "%s names its project and area by title and shows its view",
    async (url, projectId, areaId, view) => {
      cache([], [work], [home]);
      answerCreate();
      expect(await runDeepLink(parseDeepLink(url), client)).toBe(true);
      const [{ options }] = ipc.callsOf("create_task") as [{ options: Record<string, unknown> }];
      expect([options.projectId, options.areaId]).toEqual([projectId, areaId]);
      expect(navigation().selection).toEqual(view);
    },
  );

  it("writes the body afterwards, and opens the task when that fails", async () => {
    cache([]);
    answerCreate();
    ipc.on("update_task", () => {
      throw { type: "writeError", message: "disk full" };
    });
    const done = await runDeepLink(
      parseDeepLink("quorla://new?title=Notes&body=%23%20Plan"),
      client,
    );
    expect(ipc.callsOf("update_task")).toEqual([
      {
        update: {
          id: "new",
          title: null,
          status: null,
          project: null,
          area: null,
          scheduled: null,
          due: null,
          deferUntil: null,
          body: "# Plan",
        } satisfies TaskUpdate,
      },
    ]);
    expect(done).toBe(true);
    expect(detail().openTaskId).toBe("new");
    expect(client.getQueryData<Task[]>(vaultKeys.tasks())?.[0].body).toBe("");
  });

  it("takes the answered body into the cache", async () => {
    cache([]);
    answerCreate();
    ipc.on("update_task", () => task("new", { title: "Notes", body: "# Plan" }));
    await runDeepLink(parseDeepLink("quorla://new?title=Notes&body=%23%20Plan"), client);
    expect(client.getQueryData<Task>(vaultKeys.task("new"))?.body).toBe("# Plan");
    expect(client.getQueryData<Task[]>(vaultKeys.tasks())?.[0].body).toBe("# Plan");
  });

  it("ends silently when the vault refuses, caching and opening nothing", async () => {
    cache([]);
    ipc.on("create_task", () => {
      throw { type: "notConfigured" };
    });
    expect(await runDeepLink(parseDeepLink("quorla://new?title=x"), client)).toBe(false);
    expect(client.getQueryData(vaultKeys.tasks())).toEqual([]);
    expect(detail().openTaskId).toBeNull();
    expect(navigation().selection).toEqual({ type: "nav", id: "today" });
  });
});

describe("handling links", () => {
  it("handles each link of a list in turn and brings the window forward after each success", async () => {
    await handleDeepLinks(["quorla://open?view=settings", "quorla://open?view=inbox"], client);
    expect(navigation().selection).toEqual({ type: "nav", id: "inbox" });
    expect(ipc.calls.map((c) => c.cmd)).toEqual([
      "plugin:window|unminimize",
      "plugin:window|set_focus",
    ]);
  });

  it("does not take the focus when the window cannot be un-minimised", async () => {
    ipc.on("plugin:window|unminimize", () => {
      throw "Command plugin:window|unminimize not allowed by ACL";
    });
    await handleDeepLinks(["quorla://open?view=calendar"], client);
    expect(navigation().selection).toEqual({ type: "nav", id: "calendar" });
    expect(ipc.callsOf("plugin:window|set_focus")).toEqual([]);
  });

  it("handles the links that started the application once listening, and once only", async () => {
    ipc.on("plugin:deep-link|get_current", () => ["quorla://open?view=calendar"]);
    const stop = listenForDeepLinks(client);
    await vi.waitFor(() => expect(navigation().selection).toEqual({ type: "nav", id: "calendar" }));
    expect(ipc.listenerCount(DEEP_LINK_EVENT)).toBe(1);
    stop();
    expect(ipc.listenerCount(DEEP_LINK_EVENT)).toBe(0);

    // A reload of the page finds the same current links: they are not handled again.
    navigation().navigate({ type: "nav", id: "today" });
    const again = listenForDeepLinks(client);
    await vi.waitFor(() => expect(ipc.callsOf("plugin:deep-link|get_current")).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(navigation().selection).toEqual({ type: "nav", id: "today" });
    again();
  });

  it("handles a delivered list, and skips the current list when a delivery came first", async () => {
    let answer: (links: string[]) => void = () => {};
    ipc.on(
      "plugin:deep-link|get_current",
      () => new Promise<string[]>((resolve) => (answer = resolve)),
    );
    const stop = listenForDeepLinks(client);
    await vi.waitFor(() => expect(ipc.callsOf("plugin:deep-link|get_current")).toHaveLength(1));
    ipc.emit(DEEP_LINK_EVENT, ["quorla://open?view=this-week"]);
    await vi.waitFor(() =>
      expect(navigation().selection).toEqual({ type: "nav", id: "this-week" }),
    );
    // The shell now holds the delivered list as current: it was handled already.
    answer(["quorla://open?view=this-week"]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ipc.callsOf("plugin:window|set_focus")).toHaveLength(1);

    // Every later delivery is handled, the same link again too.
    navigation().navigate({ type: "nav", id: "today" });
    ipc.emit(DEEP_LINK_EVENT, ["quorla://open?view=this-week"]);
    await vi.waitFor(() =>
      expect(navigation().selection).toEqual({ type: "nav", id: "this-week" }),
    );
    stop();
  });
});
