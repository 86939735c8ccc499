import { availableLanguages, changeLanguage, i18n } from "../../shared/i18n/i18n";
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

// The page starts in English (its root's direction and language written in the HTML): choosing
// it again would announce a change that renders every translated text again, with the same
// texts, while the window waits for the vault's lists.
async function switchTo(code: string): Promise<void> {
  if (code !== i18n.language) await changeLanguage(code);
}

/** Picks the interface language once at start: the saved one, else the system's, else English. */
export async function chooseLanguage(saved: string | null): Promise<void> {
  try {
    if (saved) {
      await switchTo(offered(saved) ? saved : "en");
      return;
    }
    await switchTo((await systemLanguage()) ?? "en");
  } catch {
    await switchTo("en").catch(() => {});
  }
}
