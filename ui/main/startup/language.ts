import { availableLanguages, changeLanguage } from "../../shared/i18n/i18n";
import { systemLocale } from "../../shared/platform/os";

function offered(code: string): boolean {
  return availableLanguages.includes(code);
}

/** The code an offered language of the system locale has ("en-GB" gives "en"), else null. */
export async function systemLanguage(): Promise<string | null> {
  const locale = await systemLocale();
  if (!locale) return null;
  const code = locale.split("-")[0].toLowerCase();
  return offered(code) ? code : null;
}

/** Picks the interface language once at start: the saved one, else the system's, else English. */
export async function chooseLanguage(saved: string | null): Promise<void> {
  try {
    if (saved) {
      await changeLanguage(offered(saved) ? saved : "en");
      return;
    }
    await changeLanguage((await systemLanguage()) ?? "en");
  } catch {
    await changeLanguage("en").catch(() => {});
  }
}
