import type { Channel, InvokeArgs } from "../shared/ipc";
import type { FakeIpc } from "./fake-ipc";

export interface MadeItem {
  rid: number;
  kind: string;
  options: Record<string, unknown>;
  channel?: number;
}

/**
 * The shell's menu support as the page sees it: the resources made, the pop-ups shown, the
 * menus installed as the menu bar, and clicks reported through an item's channel.
 */
export function fakeMenus(ipc: FakeIpc) {
  let nextRid = 100;
  const made: MadeItem[] = [];
  const popups: { rid: number; close: () => void }[] = [];
  const installed: number[] = [];
  let failText: string | undefined;
  let delayMs = 0;
  ipc.on("plugin:menu|new", async (args: InvokeArgs) => {
    if (delayMs) await new Promise((resolve) => setTimeout(resolve, delayMs));
    const options = args.options as Record<string, unknown>;
    if (failText !== undefined && options.text === failText) throw "cannot make item";
    const item: MadeItem = { rid: nextRid++, kind: args.kind as string, options };
    if (args.handler) item.channel = (args.handler as Channel).id;
    made.push(item);
    return [item.rid, String(item.rid)];
  });
  ipc.on(
    "plugin:menu|popup",
    (args) =>
      new Promise<null>((resolve) =>
        popups.push({ rid: args.rid as number, close: () => resolve(null) }),
      ),
  );
  ipc.on("plugin:menu|set_as_app_menu", (args) => {
    installed.push(args.rid as number);
    return null;
  });
  const byRid = (rid: number) => made.find((item) => item.rid === rid);
  const itemsOf = (rid: number) =>
    ((byRid(rid)?.options.items ?? []) as [number, string][]).map(([item]) => byRid(item));

  // One entry as a line: "---" for a separator, a platform item by its text (or its name), an
  // item by its text with its accelerator and "(disabled)", a submenu by its text and ">".
  const line = (item: MadeItem | undefined): string => {
    if (!item) return "?";
    const { options } = item;
    if (item.kind === "Predefined") {
      return options.item === "Separator" ? "---" : String(options.text ?? options.item);
    }
    if (item.kind === "Submenu") return `${String(options.text)} >`;
    const accelerator = options.accelerator ? ` [${String(options.accelerator)}]` : "";
    const disabled = options.enabled === false ? " (disabled)" : "";
    return `${String(options.text)}${accelerator}${disabled}`;
  };

  return {
    made,
    popups,
    installed,
    failItem: (text: string) => (failText = text),
    delay: (ms: number) => (delayMs = ms),
    /** The shown menu's entries: item texts, and "---" for separators. */
    shown(index = popups.length - 1): string[] {
      return itemsOf(popups[index].rid).map((item) =>
        item?.kind === "Predefined" ? "---" : String(item?.options.text),
      );
    },
    /** The titles of the last installed menu bar's submenus. */
    barTitles(): string[] {
      return itemsOf(installed.at(-1) ?? -1).map((item) => String(item?.options.text));
    },
    /** The lines of one submenu of the last installed menu bar (a path of submenu titles). */
    submenu(...path: string[]): string[] {
      let items = itemsOf(installed.at(-1) ?? -1);
      for (const title of path) {
        const next = items.find((item) => item?.kind === "Submenu" && item.options.text === title);
        if (!next) throw new Error(`no submenu ${path.join(" > ")}`);
        items = itemsOf(next.rid);
      }
      return items.map(line);
    },
    /** Reports a click on the item with this id, or else this text, through its channel. */
    click(idOrText: string) {
      const item = made
        .filter((m) => m.options.id === idOrText || m.options.text === idOrText)
        .at(-1);
      if (!item?.channel) throw new Error(`no item ${idOrText}`);
      ipc.callback(item.channel, { index: 0, message: item.options.id });
    },
  };
}
