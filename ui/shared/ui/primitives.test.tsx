import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { cn } from "../cn";
import { Button } from "./button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./dialog";
import { Badge, Kbd, Switch } from "./fields";

describe("class-name join", () => {
  const hidden = false;
  it.each([
    [["px-2", "px-4"], "px-4"],
    [["text-sm", hidden && "hidden", { "font-bold": true, italic: false }], "text-sm font-bold"],
    [
      ["bg-status-done/15 text-status-done", "text-status-blocked"],
      "bg-status-done/15 text-status-blocked",
    ],
    [[["h-8", ["w-4"]], undefined, null, "h-6"], "w-4 h-6"],
  ])("joins %j as %j", (inputs, joined) => {
    expect(cn(...inputs)).toBe(joined);
  });
});

describe("styled primitives", () => {
  it("marks parts by role and lets a caller's class win over the variant's", () => {
    render(
      <>
        <Button size="icon-sm" variant="ghost" className="size-10">
          x
        </Button>
        <Badge variant="outline">b</Badge>
        <Kbd>⌘</Kbd>
      </>,
    );
    const button = screen.getByRole("button", { name: "x" });
    expect(button).toHaveAttribute("data-slot", "button");
    expect(button).toHaveAttribute("type", "button");
    expect(button.className).toContain("size-10");
    expect(button.className).not.toContain("size-7");
    expect(screen.getByText("b")).toHaveAttribute("data-slot", "badge");
    expect(screen.getByText("⌘")).toHaveAttribute("data-slot", "kbd");
  });

  it("gives the dialog a close button with a hidden label", () => {
    render(
      <Dialog open>
        <DialogContent>
          <DialogTitle>Preferences</DialogTitle>
          <DialogDescription>Customize</DialogDescription>
        </DialogContent>
      </Dialog>,
    );
    expect(screen.getByRole("dialog")).toHaveAttribute("data-slot", "dialog-content");
    expect(screen.getByRole("button", { name: "Close" })).toBeInTheDocument();
  });

  it("renders a switch with its thumb", () => {
    render(<Switch defaultChecked aria-label="Permanently Delete Tasks" />);
    const control = screen.getByRole("switch", { name: "Permanently Delete Tasks" });
    expect(control).toHaveAttribute("data-slot", "switch");
    expect(control).toHaveAttribute("aria-checked", "true");
    expect(control.querySelector('[data-slot="switch-thumb"]')).not.toBeNull();
  });
});
