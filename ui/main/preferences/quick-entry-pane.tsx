import { useTranslation } from "react-i18next";
import type { TextKey } from "../../shared/i18n/en";
import { i18n } from "../../shared/i18n/i18n";
import { getPlatform, type Platform } from "../../shared/platform/os";
import { TASK_FIELD_SHORTCUTS } from "../../shared/shortcuts/chords";
import { ShortcutRecorder } from "../../shared/shortcuts/shortcut-recorder";
import { shortcutKeys, shortcutOn, type ShortcutChord } from "../../shared/shortcuts/shortcuts";
import { Kbd, KbdGroup } from "../../shared/ui/fields";
import { useIsSavingPreferences, usePreferences } from "../data/preferences";
import {
  useChangeQuickPaneShortcut,
  useDefaultQuickPaneShortcut,
} from "../data/quick-pane-shortcut";
import { Field, InfoBox, Section } from "./blocks";

/** What the panel's keys do; the keys as this platform's keyboard names them. */
export function paneShortcuts(
  platform: Platform,
): readonly { keys: readonly string[]; description: TextKey }[] {
  const kind = platform === "macos" ? "mac" : "other";
  const keys = (chord: ShortcutChord) => shortcutKeys(shortcutOn(chord, kind) ?? "", kind);
  return [
    { keys: keys("CmdOrCtrl+Enter"), description: "preferences.quickEntry.shortcutSave" },
    {
      keys: keys("Shift+CmdOrCtrl+Enter"),
      description: "preferences.quickEntry.shortcutToggleNotes",
    },
    {
      keys: keys(TASK_FIELD_SHORTCUTS.scheduleToday),
      description: "preferences.quickEntry.shortcutToday",
    },
    {
      keys: keys(TASK_FIELD_SHORTCUTS.scheduled),
      description: "preferences.quickEntry.shortcutScheduled",
    },
    { keys: keys(TASK_FIELD_SHORTCUTS.due), description: "preferences.quickEntry.shortcutDue" },
    { keys: keys(TASK_FIELD_SHORTCUTS.defer), description: "preferences.quickEntry.shortcutDefer" },
    {
      keys: keys(TASK_FIELD_SHORTCUTS.status),
      description: "preferences.quickEntry.shortcutStatus",
    },
    { keys: ["Esc"], description: "preferences.quickEntry.shortcutDismiss" },
  ];
}

export function QuickEntryPane() {
  const { t } = useTranslation(undefined, { i18n });
  const { data: preferences } = usePreferences();
  const saving = useIsSavingPreferences();
  const defaultShortcut = useDefaultQuickPaneShortcut();
  const shortcut = useChangeQuickPaneShortcut();

  return (
    <div className="flex flex-col gap-8">
      <InfoBox>{t("preferences.quickEntry.info")}</InfoBox>
      <Section title={t("preferences.quickEntry.keyboardShortcuts")}>
        <Field
          label={t("preferences.quickEntry.quickPaneShortcut")}
          description={t("preferences.quickEntry.quickPaneShortcutDescription")}
        >
          {() => (
            <ShortcutRecorder
              value={preferences?.quickPaneShortcut ?? null}
              defaultValue={defaultShortcut}
              onChange={(value) => void shortcut.change(value)}
              disabled={!preferences || saving || shortcut.isPending}
            />
          )}
        </Field>
      </Section>
      <Section title={t("preferences.quickEntry.paneShortcuts")}>
        <p className="text-muted-foreground text-sm">
          {t("preferences.quickEntry.paneShortcutsIntro")}
        </p>
        <dl className="grid grid-cols-[auto_1fr] items-center gap-x-6 gap-y-2.5 text-sm">
          {paneShortcuts(getPlatform()).map(({ keys, description }) => (
            <div key={description} className="contents">
              <dt>
                <KbdGroup>
                  {keys.map((key) => (
                    <Kbd key={key}>{key}</Kbd>
                  ))}
                </KbdGroup>
              </dt>
              <dd>{t(description)}</dd>
            </div>
          ))}
        </dl>
      </Section>
    </div>
  );
}
