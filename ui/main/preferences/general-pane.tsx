import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import {
  availableLanguages,
  changeLanguage,
  i18n,
  languageDisplayName,
} from "../../shared/i18n/i18n";
import { isThemeChoice, type ThemeChoice } from "../../shared/theme";
import { Select, SelectContent, SelectItem, SelectTrigger } from "../../shared/ui/overlays";
import { useIsSavingPreferences, usePreferences, useSavePreferences } from "../data/preferences";
import { systemLanguage } from "../startup/language";
import { useTheme } from "../startup/theme-provider";
import { Field, InfoBox, Section, SwitchRow, useDialogContainer } from "./blocks";

const SYSTEM_LANGUAGE = "system";
const THEMES: readonly ThemeChoice[] = ["light", "dark", "system"];

type Switchable = "showObsidianFeatures" | "permanentDeleteTasks";

export function GeneralPane() {
  const { t } = useTranslation(undefined, { i18n });
  const { data: preferences } = usePreferences();
  const save = useSavePreferences();
  const saving = useIsSavingPreferences();
  const { theme, setTheme } = useTheme();
  const container = useDialogContainer();

  const languageLabel = (value: string) =>
    value === SYSTEM_LANGUAGE
      ? t("preferences.appearance.language.system")
      : languageDisplayName(value);
  const themeLabel = (value: ThemeChoice) => t(`preferences.appearance.theme.${value}`);

  const chooseLanguage = async (value: string) => {
    const code = value === SYSTEM_LANGUAGE ? null : value;
    try {
      await changeLanguage(code ?? (await systemLanguage()) ?? "en");
    } catch {
      toast.error(t("toast.error.generic"));
      return;
    }
    if (preferences) save.mutate({ ...preferences, language: code });
  };

  const chooseTheme = (value: ThemeChoice) => {
    setTheme(value);
    if (preferences) save.mutate({ ...preferences, theme: value });
  };

  // Switches store true or nothing, never false.
  const toggle = (key: Switchable, on: boolean) => {
    if (!preferences) return;
    save.mutate(
      { ...preferences, [key]: on ? true : null },
      { onError: () => toast.error(t("toast.error.generic")) },
    );
  };

  return (
    <div className="flex flex-col gap-8">
      <InfoBox>{t("preferences.general.info")}</InfoBox>
      <Section title={t("preferences.general.appearance")}>
        <Field
          label={t("preferences.appearance.language")}
          description={t("preferences.appearance.languageDescription")}
        >
          {({ id }) => (
            <Select
              value={preferences?.language ?? SYSTEM_LANGUAGE}
              onValueChange={(value) => {
                if (typeof value === "string") void chooseLanguage(value);
              }}
              disabled={saving}
            >
              <SelectTrigger id={id} className="w-48">
                {languageLabel(preferences?.language ?? SYSTEM_LANGUAGE)}
              </SelectTrigger>
              <SelectContent container={container}>
                <SelectItem value={SYSTEM_LANGUAGE}>{languageLabel(SYSTEM_LANGUAGE)}</SelectItem>
                {availableLanguages.map((code) => (
                  <SelectItem key={code} value={code}>
                    {languageLabel(code)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          )}
        </Field>
        <Field
          label={t("preferences.appearance.colorTheme")}
          description={t("preferences.appearance.colorThemeDescription")}
        >
          {({ id }) => (
            <Select
              value={theme}
              onValueChange={(value) => {
                if (isThemeChoice(value)) chooseTheme(value);
              }}
              disabled={saving}
            >
              <SelectTrigger id={id} className="w-48">
                {themeLabel(theme)}
              </SelectTrigger>
              <SelectContent container={container}>
                {THEMES.map((choice) => (
                  <SelectItem key={choice} value={choice}>
                    {themeLabel(choice)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          )}
        </Field>
      </Section>
      <Section title={t("preferences.general.featureSettings")}>
        <SwitchRow
          label={t("preferences.general.showObsidianFeatures")}
          description={t("preferences.general.showObsidianFeaturesDescription")}
          checked={preferences?.showObsidianFeatures === true}
          disabled={!preferences || saving}
          onCheckedChange={(on) => toggle("showObsidianFeatures", on)}
        />
        <SwitchRow
          label={t("preferences.general.permanentDelete")}
          description={t("preferences.general.permanentDeleteDescription")}
          checked={preferences?.permanentDeleteTasks === true}
          disabled={!preferences || saving}
          onCheckedChange={(on) => toggle("permanentDeleteTasks", on)}
        />
      </Section>
    </div>
  );
}
