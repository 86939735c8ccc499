import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { TaskStatus } from "../bindings";
import { StatusSelect } from "./status-select";

async function openMenu(label: string) {
  fireEvent.click(screen.getByRole("button", { name: label }));
  return waitFor(() => screen.getByRole("menu"));
}

describe("status select", () => {
  it("is a plain label without a change callback", () => {
    const onCardClick = vi.fn();
    render(
      <div onClick={onCardClick}>
        <StatusSelect status="in-progress" />
      </div>,
    );
    const pill = screen.getByText("In Progress");
    expect(pill.tagName).toBe("SPAN");
    expect(pill.className).toContain("text-status-in-progress");
    fireEvent.click(pill);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it.each<TaskStatus>(["inbox", "done", "dropped"])(
    "lists the primary group, a separator and the secondary group with %s current",
    async (status) => {
      const labels = { inbox: "Inbox", done: "Done", dropped: "Dropped" } as const;
      render(<StatusSelect status={status} onStatusChange={() => {}} />);
      const menu = await openMenu(labels[status as keyof typeof labels]);
      const parts = Array.from(menu.querySelectorAll('[role="menuitem"], [role="separator"]')).map(
        (node) => (node.getAttribute("role") === "separator" ? "|" : node.textContent),
      );
      expect(parts).toEqual([
        "Inbox",
        "Ready",
        "In Progress",
        "Blocked",
        "Done",
        "|",
        "Icebox",
        "Dropped",
      ]);
      const ringed = screen
        .getAllByRole("menuitem")
        .filter((item) => item.querySelector(".ring-1"))
        .map((item) => item.textContent);
      expect(ringed).toEqual([labels[status as keyof typeof labels]]);
    },
  );

  it("reports the chosen status, the current one too, without opening the card behind it", async () => {
    const onStatusChange = vi.fn();
    const onOpenChange = vi.fn();
    const onCardClick = vi.fn();
    render(
      <div onClick={onCardClick}>
        <StatusSelect status="ready" onStatusChange={onStatusChange} onOpenChange={onOpenChange} />
      </div>,
    );
    await openMenu("Ready");
    fireEvent.click(screen.getByRole("menuitem", { name: "Ready" }));
    expect(onStatusChange).toHaveBeenCalledWith("ready");
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());

    await openMenu("Ready");
    fireEvent.click(screen.getByRole("menuitem", { name: "Blocked" }));
    expect(onStatusChange).toHaveBeenLastCalledWith("blocked");
    expect(onCardClick).not.toHaveBeenCalled();
  });

  it("opens and closes as the caller says when it holds the state", async () => {
    const onOpenChange = vi.fn();
    const { rerender } = render(
      <StatusSelect
        status="ready"
        onStatusChange={() => {}}
        open={false}
        onOpenChange={onOpenChange}
      />,
    );
    expect(screen.queryByRole("menu")).toBeNull();
    rerender(
      <StatusSelect status="ready" onStatusChange={() => {}} open onOpenChange={onOpenChange} />,
    );
    await waitFor(() => expect(screen.getByRole("menu")).toBeInTheDocument());
  });
});
