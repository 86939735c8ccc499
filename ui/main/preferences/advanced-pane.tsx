import { ExternalLink } from "lucide-react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { i18n } from "../../shared/i18n/i18n";
import { Button } from "../../shared/ui/button";
import { Label } from "../../shared/ui/fields";
import { DOCUMENTATION_SITE } from "../commands/app-commands";
import { openSettingsDirectory, useAppVersion } from "../data/app-info";
import { InfoBox, Section } from "./blocks";

/** Where the source code is published, and the name of the service that hosts it. */
export const SOURCE_REPOSITORY = {
  name: "GitHub",
  url: "https://github.com/quorla/quorla-desktop",
};

// Outside addresses open in a new browsing context, which the shell hands to the browser.
const openOutside = (url: string) => window.open(url, "_blank", "noopener,noreferrer");

export function AdvancedPane() {
  const { t } = useTranslation(undefined, { i18n });
  const version = useAppVersion();

  return (
    <div className="flex flex-col gap-8">
      <InfoBox>{t("preferences.advanced.info")}</InfoBox>
      <Section title={t("preferences.advanced.about")}>
        <div className="flex flex-col gap-1.5">
          <Label>{t("preferences.advanced.version")}</Label>
          <p className="text-muted-foreground font-mono text-sm">{version ?? "..."}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" onClick={() => openOutside(DOCUMENTATION_SITE)}>
            <ExternalLink aria-hidden="true" />
            {t("preferences.advanced.websiteAndDocs")}
          </Button>
          <Button variant="outline" size="sm" onClick={() => openOutside(SOURCE_REPOSITORY.url)}>
            <ExternalLink aria-hidden="true" />
            {SOURCE_REPOSITORY.name}
          </Button>
        </div>
      </Section>
      <Section title={t("preferences.advanced.settingsAndRecovery")}>
        <div>
          <Button
            variant="outline"
            size="sm"
            onClick={async () => {
              if (!(await openSettingsDirectory())) toast.error(t("toast.error.generic"));
            }}
          >
            {t("preferences.advanced.openSettingsDir")}
          </Button>
        </div>
      </Section>
    </div>
  );
}
