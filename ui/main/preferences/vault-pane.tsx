import { FolderOpen, X } from "lucide-react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import type { AppPreferences } from "../../shared/bindings";
import { i18n } from "../../shared/i18n/i18n";
import { chooseDirectory } from "../../shared/platform/dialog";
import { Button } from "../../shared/ui/button";
import { Input } from "../../shared/ui/fields";
import { TagInput } from "../../shared/widgets/tag-input";
import { dummyVaultPaths, useDevMode } from "../data/app-info";
import { useIsSavingPreferences, usePreferences } from "../data/preferences";
import {
  cleanIgnorePatterns,
  mergeCliConfig,
  readCliConfig,
  useVaultSave,
} from "../data/vault-settings";
import { Field, InfoBox, Section } from "./blocks";

type DirectoryKey = "tasksDir" | "areasDir" | "projectsDir";

const DIRECTORIES = [
  {
    key: "tasksDir",
    label: "preferences.vault.tasksDir",
    description: "preferences.vault.tasksDirDescription",
  },
  {
    key: "areasDir",
    label: "preferences.vault.areasDir",
    description: "preferences.vault.areasDirDescription",
  },
  {
    key: "projectsDir",
    label: "preferences.vault.projectsDir",
    description: "preferences.vault.projectsDirDescription",
  },
] as const;

function DirectoryChooser({
  id,
  label,
  path,
  disabled,
  onChoose,
  onClear,
}: {
  id: string;
  label: string;
  path: string | null;
  disabled: boolean;
  onChoose: () => void;
  onClear: () => void;
}) {
  const { t } = useTranslation(undefined, { i18n });
  return (
    <div className="flex items-center gap-2">
      <Input
        id={id}
        readOnly
        value={path ?? ""}
        placeholder={t("preferences.general.notConfigured")}
        className="bg-muted text-muted-foreground font-mono text-xs"
      />
      <Button variant="outline" size="sm" disabled={disabled} onClick={onChoose}>
        <FolderOpen aria-hidden="true" />
        {t("preferences.general.choose")}
      </Button>
      {path && (
        <Button
          variant="ghost"
          size="icon-sm"
          disabled={disabled}
          onClick={onClear}
          aria-label={`Clear ${label}`}
        >
          <X aria-hidden="true" />
        </Button>
      )}
    </div>
  );
}

export function VaultPane() {
  const { t } = useTranslation(undefined, { i18n });
  const { data: preferences } = usePreferences();
  const saving = useIsSavingPreferences();
  const devMode = useDevMode();
  const vault = useVaultSave();
  const disabled = !preferences || saving || vault.reinitializing;

  const saveWith = (changes: Partial<AppPreferences>): Promise<boolean> => {
    if (!preferences) return Promise.resolve(false);
    return vault.save(preferences, { ...preferences, ...changes });
  };

  const choose = async (key: DirectoryKey) => {
    let chosen: string | null;
    try {
      chosen = await chooseDirectory(preferences?.[key]);
    } catch {
      toast.error(t("toast.error.generic"));
      return;
    }
    if (chosen !== null) await saveWith({ [key]: chosen });
  };

  const importCliConfig = async () => {
    const config = await readCliConfig();
    if (!config || !preferences) return;
    if (await vault.save(preferences, mergeCliConfig(preferences, config))) {
      toast.success(t("toast.success.pathsImported"));
    }
  };

  const applyDummyVault = async () => {
    let paths: Awaited<ReturnType<typeof dummyVaultPaths>>;
    try {
      paths = await dummyVaultPaths();
    } catch {
      toast.error(t("toast.error.generic"));
      return;
    }
    if (await saveWith(paths)) toast.success(t("toast.success.dummyVaultSet"));
  };

  const tags = (preferences?.ignore ?? []).map((pattern) => ({ id: pattern, text: pattern }));

  return (
    <div className="flex flex-col gap-8">
      <InfoBox>{t("preferences.vault.info")}</InfoBox>
      <Section title={t("preferences.vault.directories")}>
        {DIRECTORIES.map(({ key, label, description }) => (
          <Field key={key} label={t(label)} description={t(description)}>
            {({ id }) => (
              <DirectoryChooser
                id={id}
                label={t(label)}
                path={preferences?.[key] ?? null}
                disabled={disabled}
                onChoose={() => void choose(key)}
                onClear={() => void saveWith({ [key]: null })}
              />
            )}
          </Field>
        ))}
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" disabled={disabled} onClick={() => void importCliConfig()}>
            {t("preferences.vault.readFromCli")}
          </Button>
          {devMode && (
            <Button variant="outline" disabled={disabled} onClick={() => void applyDummyVault()}>
              {t("preferences.vault.useDummyVault")}
            </Button>
          )}
        </div>
      </Section>
      <Field
        label={t("preferences.general.ignorePatterns")}
        description={t("preferences.vault.ignorePatternsDescription")}
      >
        {({ labelId }) => (
          <TagInput
            role="group"
            aria-labelledby={labelId}
            tags={tags}
            placeholder={t("preferences.vault.ignorePatternsPlaceholder")}
            disabled={disabled}
            onTagsChange={(next) =>
              void saveWith({ ignore: cleanIgnorePatterns(next.map((tag) => tag.text)) })
            }
          />
        )}
      </Field>
    </div>
  );
}
