// Runs west of Greenwich (Los Angeles) and far east of it (Kiritimati, UTC+14).
import { act, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReactElement } from "react";
import type { Task } from "../../../shared/bindings";
import { task } from "../../../test/fixtures";
import { CalendarMonthGrid, type CalendarMonthGridProps } from "./calendar-month-grid";
import { CalendarWeekGrid, type CalendarWeekGridProps } from "./calendar-week-grid";
import { placeTasks, type DayKey } from "./calendar-logic";
import { useDayTaskOrder } from "./use-day-task-order";

const cell = (day: string) =>
  document.querySelector(`[data-slot=calendar-day][data-day="${day}"]`)!;
const titlesIn = (day: string) =>
  [...cell(day).querySelectorAll("[data-slot=calendar-card]")].map((e) => e.textContent);

function setToday(date: Date) {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(date);
}

afterEach(() => {
  vi.useRealTimers();
});

function Month(props: Partial<CalendarMonthGridProps> & { tasks: Task[] }) {
  return (
    <CalendarMonthGrid
      getTaskById={(id) => props.tasks.find((t) => t.id === id)}
      onTaskScheduleChange={() => {}}
      onTaskStatusChange={() => {}}
      {...props}
    />
  );
}

describe("month grid", () => {
  beforeEach(() => setToday(new Date(2025, 2, 15, 9, 0)));

  it("shows March 2025 in six weeks with its tasks on their local days", () => {
    render(
      <Month
        tasks={[
          task("a", { title: "Pay rent", status: "ready", scheduled: "2025-03-10" }),
          task("b", { title: "Deferred", status: "ready", deferUntil: "2025-03-01" }),
          task("c", { title: "Gone", status: "dropped", scheduled: "2025-03-10" }),
          task("d", { title: "Vague", status: "ready", scheduled: "next week" }),
        ]}
      />,
    );
    expect(screen.getByRole("heading", { name: "March 2025" })).toBeInTheDocument();
    const days = [...document.querySelectorAll("[data-slot=calendar-day]")];
    expect(days).toHaveLength(42);
    expect(days[0].getAttribute("data-day")).toBe("2025-02-24");
    expect(days.at(-1)!.getAttribute("data-day")).toBe("2025-04-06");
    expect(titlesIn("2025-03-10")).toEqual(["Pay rent"]);
    expect(titlesIn("2025-03-01")).toEqual(["Deferred"]);
    expect(cell("2025-03-15").getAttribute("data-today")).toBe("true");
    expect(cell("2025-02-28").getAttribute("data-outside")).toBe("true");
    expect(screen.queryByText("Gone")).toBeNull();
    expect(screen.queryByText("Vague")).toBeNull();
    // No "+" without a creating handler.
    expect(screen.queryByRole("button", { name: /^Add task on/ })).toBeNull();
  });

  it("moves a month on and back, and returns to today's month", () => {
    render(<Month tasks={[]} />);
    fireEvent.click(screen.getByRole("button", { name: "Previous month" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous month" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous month" }));
    expect(screen.getByRole("heading", { name: "December 2024" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    expect(screen.getByRole("heading", { name: "February 2025" })).toBeInTheDocument();
    expect(document.querySelectorAll("[data-slot=calendar-day]")).toHaveLength(35);
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    expect(screen.getByRole("heading", { name: "March 2025" })).toBeInTheDocument();
  });

  it("shows February 2021 in exactly four weeks", () => {
    setToday(new Date(2021, 1, 10, 12, 0));
    render(<Month tasks={[]} />);
    expect(screen.getByRole("heading", { name: "February 2021" })).toBeInTheDocument();
    expect(document.querySelector("[data-slot=calendar-weeks]")!.getAttribute("data-rows")).toBe(
      "4",
    );
  });

  it('"+" creates on that day and opens the new task\'s title in place', async () => {
    let tasks: Task[] = [];
    const onTaskTitleChange = vi.fn();
    const onCreateTask = vi.fn(async (day: DayKey) => {
      tasks = [task("new", { title: "", status: "ready", scheduled: day })];
      view.rerender(
        <Month tasks={tasks} onCreateTask={onCreateTask} onTaskTitleChange={onTaskTitleChange} />,
      );
      return "new";
    });
    const view = render(
      <Month tasks={tasks} onCreateTask={onCreateTask} onTaskTitleChange={onTaskTitleChange} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Add task on 2025-03-14" }));
    expect(onCreateTask).toHaveBeenCalledWith("2025-03-14");
    const field = await within(cell("2025-03-14") as HTMLElement).findByRole("textbox", {
      name: "Task title",
    });
    expect(field).toHaveFocus();
    fireEvent.change(field, { target: { value: "Buy flowers" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onTaskTitleChange).toHaveBeenCalledWith("new", "Buy flowers");
    expect(screen.queryByRole("textbox", { name: "Task title" })).toBeNull();
  });
});

function Week(props: Partial<CalendarWeekGridProps> & { tasks: Task[] }) {
  return (
    <CalendarWeekGrid
      getTaskById={(id) => props.tasks.find((t) => t.id === id)}
      onTaskScheduleChange={() => {}}
      onTaskStatusChange={() => {}}
      onTaskTitleChange={() => {}}
      onTaskDueChange={() => {}}
      getTaskContext={() => ({})}
      {...props}
    />
  );
}

describe("week grid", () => {
  // jsdom lays nothing out: the view's region is 600 pixels high and each card 150.
  function layOutRegion() {
    const rect = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (
      this: Element,
    ) {
      return this.hasAttribute("data-region")
        ? new DOMRect(0, 0, 1200, 600)
        : new DOMRect(0, 0, 0, 0);
    });
    const client = Object.getOwnPropertyDescriptor(Element.prototype, "clientHeight")!;
    const offset = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetHeight")!;
    const scrollHeight = Object.getOwnPropertyDescriptor(Element.prototype, "scrollHeight")!;
    Object.defineProperty(Element.prototype, "clientHeight", {
      configurable: true,
      get(this: Element) {
        return this.hasAttribute("data-region") ? 600 : 0;
      },
    });
    Object.defineProperty(Element.prototype, "scrollHeight", {
      configurable: true,
      get(this: Element) {
        return this.hasAttribute("data-region") ? 10000 : 0;
      },
    });
    Object.defineProperty(HTMLElement.prototype, "offsetHeight", {
      configurable: true,
      get(this: HTMLElement) {
        return this.hasAttribute("data-index") ? 150 : 0;
      },
    });
    // The region scrolls where it is told to, as a browser's would.
    const scrollTo = vi.fn(function (this: HTMLElement, options: ScrollToOptions) {
      this.scrollTop = options.top ?? this.scrollTop;
      this.dispatchEvent(new Event("scroll"));
    });
    Object.defineProperty(HTMLElement.prototype, "scrollTo", {
      configurable: true,
      value: scrollTo,
    });
    return () => {
      rect.mockRestore();
      Object.defineProperty(Element.prototype, "clientHeight", client);
      Object.defineProperty(Element.prototype, "scrollHeight", scrollHeight);
      Object.defineProperty(HTMLElement.prototype, "offsetHeight", offset);
      delete (HTMLElement.prototype as { scrollTo?: unknown }).scrollTo;
    };
  }
  const inRegion = (week: ReactElement) => (
    <div data-region="" style={{ overflowY: "auto" }}>
      {week}
    </div>
  );
  const on = (day: string, count: number, prefix: string) =>
    Array.from({ length: count }, (_, i) =>
      task(`${prefix}${i}`, { title: `${prefix}${i}`, status: "ready", scheduled: day }),
    );

  it("renders a long day's cards near view only, and a short day's all at once", () => {
    setToday(new Date(2025, 2, 12, 9, 0));
    const restore = layOutRegion();
    try {
      const most = { "2025-03-10": 0, "2025-03-11": 0, "2025-03-12": 0 };
      const observer = new MutationObserver(() => {
        for (const day of Object.keys(most) as (keyof typeof most)[])
          if (cell(day)) most[day] = Math.max(most[day], titlesIn(day).length);
      });
      observer.observe(document.body, { childList: true, subtree: true });
      render(
        inRegion(
          <Week
            tasks={[
              ...on("2025-03-10", 45, "m"),
              ...on("2025-03-11", 16, "t"),
              ...on("2025-03-12", 5, "w"),
            ]}
          />,
        ),
      );
      observer.disconnect();
      // The long days: the first cards of their order, those in sight and a few more.
      for (const [day, prefix] of [
        ["2025-03-10", "m"],
        ["2025-03-11", "t"],
      ] as const) {
        const shown = titlesIn(day).map(
          (text) => new RegExp(`^${prefix}\\d+`).exec(text ?? "")?.[0],
        );
        expect(shown.length).toBeGreaterThanOrEqual(4);
        expect(shown.length).toBeLessThan(16);
        expect(shown).toEqual(Array.from({ length: shown.length }, (_, i) => `${prefix}${i}`));
      }
      expect(most["2025-03-10"]).toBeLessThan(16);
      expect(most["2025-03-11"]).toBeLessThan(16);
      expect(titlesIn("2025-03-12")).toHaveLength(5);
    } finally {
      restore();
    }
  });

  it('opens the title of a task added with "+" at the end of a long day, out of view', async () => {
    setToday(new Date(2025, 2, 12, 9, 0));
    const restore = layOutRegion();
    try {
      let tasks = on("2025-03-13", 30, "r");
      const onCreateTask = vi.fn(async (day: DayKey) => {
        tasks = [...tasks, task("new", { title: "", status: "ready", scheduled: day })];
        view.rerender(inRegion(<Week tasks={tasks} onCreateTask={onCreateTask} />));
        return "new";
      });
      const view = render(inRegion(<Week tasks={tasks} onCreateTask={onCreateTask} />));
      expect(titlesIn("2025-03-13").length).toBeLessThan(16);
      fireEvent.click(screen.getByRole("button", { name: "Add task on 2025-03-13" }));
      const field = await within(cell("2025-03-13") as HTMLElement).findByRole("textbox", {
        name: "Task title",
      });
      expect(field).toHaveFocus();
    } finally {
      restore();
    }
  });

  it("shows the week from Monday on a Sunday, its weekday names and the due list", () => {
    setToday(new Date(2025, 2, 16, 20, 0));
    const onTaskOpenDetail = vi.fn();
    render(
      <Week
        onTaskOpenDetail={onTaskOpenDetail}
        tasks={[
          task("m", {
            title: "Draft",
            status: "ready",
            scheduled: "2025-03-10",
            due: "2025-03-12",
          }),
          task("x", {
            title: "Closed",
            status: "done",
            scheduled: "2025-03-11",
            due: "2025-03-12",
          }),
        ]}
      />,
    );
    const days = [...document.querySelectorAll("[data-slot=calendar-day]")].map((e) =>
      e.getAttribute("data-day"),
    );
    expect(days).toEqual([
      "2025-03-10",
      "2025-03-11",
      "2025-03-12",
      "2025-03-13",
      "2025-03-14",
      "2025-03-15",
      "2025-03-16",
    ]);
    expect(screen.getByText("Mon")).toBeInTheDocument();
    expect(cell("2025-03-16").getAttribute("data-today")).toBe("true");
    expect(titlesIn("2025-03-10")[0]).toContain("Draft");
    const dueList = cell("2025-03-12").querySelector(
      "[data-slot=calendar-due-list]",
    ) as HTMLElement;
    expect(
      within(dueList)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Draft"]);
    fireEvent.click(within(dueList).getByRole("button", { name: "Draft" }));
    expect(onTaskOpenDetail).toHaveBeenCalledWith("m");

    fireEvent.click(screen.getByRole("button", { name: "Next week" }));
    expect(document.querySelector("[data-slot=calendar-day]")!.getAttribute("data-day")).toBe(
      "2025-03-17",
    );
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    expect(document.querySelector("[data-slot=calendar-day]")!.getAttribute("data-day")).toBe(
      "2025-03-10",
    );
  });

  it('opens the title of a task added with a day\'s "+"; the name leads to its project', async () => {
    setToday(new Date(2025, 2, 12, 9, 0));
    let tasks: Task[] = [
      task("t", { title: "Plan", status: "ready", scheduled: "2025-03-12", project: "[[Site]]" }),
    ];
    const onNavigateToProject = vi.fn();
    const props = {
      getTaskContext: (t: Task) => (t.project ? { projectName: "Site", projectId: "p-site" } : {}),
      onNavigateToProject,
    };
    const onCreateTask = vi.fn(async (day: DayKey) => {
      tasks = [...tasks, task("new", { title: "", status: "ready", scheduled: day })];
      view.rerender(<Week tasks={tasks} onCreateTask={onCreateTask} {...props} />);
      return "new";
    });
    const view = render(<Week tasks={tasks} onCreateTask={onCreateTask} {...props} />);
    fireEvent.click(screen.getByRole("button", { name: "Site" }));
    expect(onNavigateToProject).toHaveBeenCalledWith("p-site");
    fireEvent.click(screen.getByRole("button", { name: "Add task on 2025-03-13" }));
    const field = await within(cell("2025-03-13") as HTMLElement).findByRole("textbox", {
      name: "Task title",
    });
    expect(field).toHaveFocus();
  });
});

describe("order within a day", () => {
  it("lasts while the days are shown, and starts anew when they change", () => {
    const tasks = [
      task("a", { scheduled: "2025-03-10" }),
      task("b", { scheduled: "2025-03-10" }),
      task("c", { scheduled: "2025-04-10" }),
    ];
    const march = ["2025-03-10", "2025-03-11"];
    const april = ["2025-04-10"];
    const { result, rerender } = renderHook(
      ({ days, list }: { days: string[]; list: Task[] }) => {
        const placed = placeTasks(list, days);
        return useDayTaskOrder(list, days, (day) => placed.get(day) ?? []);
      },
      { initialProps: { days: march, list: tasks } },
    );
    act(() => result.current.reorderTasksInDay("2025-03-10", "b", "a"));
    expect(result.current.getOrderedTaskIds("2025-03-10")).toEqual(["b", "a"]);

    // A changed task keeps the order; a task newly placed comes last.
    const more = [...tasks.map((t) => ({ ...t })), task("d", { scheduled: "2025-03-10" })];
    rerender({ days: march, list: more });
    expect(result.current.getOrderedTaskIds("2025-03-10")).toEqual(["b", "a", "d"]);

    rerender({ days: april, list: more });
    expect(result.current.getOrderedTaskIds("2025-04-10")).toEqual(["c"]);
    rerender({ days: march, list: more });
    expect(result.current.getOrderedTaskIds("2025-03-10")).toEqual(["a", "b", "d"]);
  });

  it.each([
    ["before", false],
    ["after", true],
  ])(
    "puts a card whose move failed back at its place, %s the cache rolled back",
    (_when, rolledBackFirst) => {
      const tasks = [
        task("a", { scheduled: "2025-03-10" }),
        task("b", { scheduled: "2025-03-10" }),
        task("c", { scheduled: "2025-03-10" }),
      ];
      const days = ["2025-03-10", "2025-03-11"];
      const { result, rerender } = renderHook(
        ({ list }: { list: Task[] }) => {
          const placed = placeTasks(list, days);
          return useDayTaskOrder(list, days, (day) => placed.get(day) ?? []);
        },
        { initialProps: { list: tasks } },
      );
      let putBack!: () => void;
      act(() => {
        putBack = result.current.moveTaskToDay("b", "2025-03-10", "2025-03-11");
      });
      // Shown on its new day at once, as the cache shows it.
      const moved = tasks.map((t) => (t.id === "b" ? { ...t, scheduled: "2025-03-11" } : t));
      rerender({ list: moved });
      expect(result.current.getOrderedTaskIds("2025-03-11")).toEqual(["b"]);
      const restored = tasks.map((t) => ({ ...t }));
      if (rolledBackFirst) rerender({ list: restored });
      act(() => putBack());
      if (!rolledBackFirst) rerender({ list: restored });
      expect(result.current.getOrderedTaskIds("2025-03-10")).toEqual(["a", "b", "c"]);
      expect(result.current.getOrderedTaskIds("2025-03-11")).toEqual([]);
    },
  );
});
