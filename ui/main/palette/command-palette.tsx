import { useCallback, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import type { TextKey } from "../../shared/i18n/i18n";
import { formatShortcut, shortcutOn } from "../../shared/shortcuts/shortcuts";
import {
  Command,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
  CommandShortcut,
} from "../../shared/ui/command";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../shared/ui/dialog";
import { getCommandContext, withFocusedElement } from "../commands/context";
import { executeCommand, getAllCommands, getCommandLabel } from "../commands/registry";
import type { CommandDefinition } from "../commands/types";
import { useUIStore } from "../stores/ui-store";
import { useOverlayFlag } from "./overlay-flag";
import { groupHeading, paletteGroups } from "./palette-groups";

function PaletteRow({
  command,
  translate,
  onPick,
}: {
  command: CommandDefinition;
  translate: (key: TextKey) => string;
  onPick: (id: string) => void;
}) {
  const Icon = command.icon;
  const shortcut = shortcutOn(command.shortcut);
  return (
    <CommandItem value={command.id} onSelect={() => onPick(command.id)}>
      {Icon && <Icon className="text-muted-foreground size-4 shrink-0" aria-hidden="true" />}
      <div className="flex min-w-0 flex-col">
        <span className="truncate">{getCommandLabel(command, translate)}</span>
        {command.descriptionKey && (
          <span className="text-muted-foreground truncate text-xs">
            {translate(command.descriptionKey)}
          </span>
        )}
      </div>
      {shortcut && <CommandShortcut>{formatShortcut(shortcut)}</CommandShortcut>}
    </CommandItem>
  );
}

/**
 * Every available command, grouped and narrowed by the typed text; the picked one runs by id.
 * Availability is judged with the focus from before the palette opened: its own search field
 * has the focus meanwhile, and the task commands would count the user as typing.
 */
export function CommandPalette() {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const clearQuery = useCallback(() => setQuery(""), []);
  const { open, focusBefore } = useOverlayFlag((state) => state.commandPaletteOpen, clearQuery);
  const setOpen = useUIStore((state) => state.setCommandPaletteOpen);
  const context = useMemo(
    () => withFocusedElement(getCommandContext(), focusBefore),
    [focusBefore],
  );
  // `t` changes with the language, so the rows follow it.
  const translate = useCallback((key: TextKey) => t(key), [t]);
  const groups = useMemo(
    () => (open ? paletteGroups(getAllCommands(context, query, translate)) : []),
    [open, query, translate, context],
  );

  const pick = (id: string) => {
    setOpen(false);
    void executeCommand(id, context).then((outcome) => {
      if (!outcome.success) context.showToast(outcome.error, "error");
    });
  };

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent
        showCloseButton={false}
        // Anchored near the top, so that the field stays put while the list grows and shrinks.
        className="top-[15%] translate-y-0 gap-0 overflow-hidden p-0"
      >
        <DialogTitle className="sr-only">{t("commandPalette.title")}</DialogTitle>
        <DialogDescription className="sr-only">{t("commandPalette.placeholder")}</DialogDescription>
        <Command shouldFilter={false} className="bg-background">
          <CommandInput
            placeholder={t("commandPalette.placeholder")}
            value={query}
            onValueChange={setQuery}
          />
          <CommandList className="max-h-[400px]">
            <CommandEmpty>{t("commandPalette.noResults")}</CommandEmpty>
            {groups.map((group) => (
              <CommandGroup key={group.id} heading={groupHeading(group.id)}>
                {group.commands.map((command) => (
                  <PaletteRow
                    key={command.id}
                    command={command}
                    translate={translate}
                    onPick={pick}
                  />
                ))}
              </CommandGroup>
            ))}
          </CommandList>
        </Command>
      </DialogContent>
    </Dialog>
  );
}
