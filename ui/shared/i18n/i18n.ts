import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { en, type TextKey } from "./en";

export type { TextKey } from "./en";

const resources = { en: { translation: en } };

/** Language codes with a table of their own, in order. */
export const availableLanguages: readonly string[] = Object.keys(resources);

const languageNames: Record<string, string> = { en: "English" };

export function languageDisplayName(code: string): string {
  return languageNames[code] ?? code;
}

const rightToLeft = new Set(["ar", "he", "fa", "ur"]);

export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  resources,
  lng: "en",
  fallbackLng: "en",
  // Keys are flat dotted names: "preferences.appearance.theme" is a text and also prefixes others.
  keySeparator: false,
  nsSeparator: false,
  interpolation: { escapeValue: false },
  returnNull: false,
  initAsync: false,
});

i18n.on("languageChanged", (code: string) => {
  document.documentElement.dir = rightToLeft.has(code) ? "rtl" : "ltr";
  document.documentElement.lang = code;
});

export function changeLanguage(code: string): Promise<unknown> {
  return i18n.changeLanguage(code);
}

declare module "i18next" {
  interface CustomTypeOptions {
    defaultNS: "translation";
    resources: { translation: typeof en };
    keySeparator: false;
    nsSeparator: false;
  }
}

/** The text of `key` in the current language (English where the language has none). */
export const t = (key: TextKey, values?: Record<string, unknown>): string =>
  // The table's placeholders are checked where components call i18next's own t; here any values
  // pass through, as the texts only interpolate what they name.
  (i18n.t as (key: string, values?: Record<string, unknown>) => string)(key, values);

/** Whether a key built at run time (such as a command's label key) names a text of the table. */
export function isTextKey(key: string): key is TextKey {
  return Object.hasOwn(en, key);
}
