import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { en } from "./locales/en";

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

export const t = (key: string, values?: Record<string, unknown>): string => i18n.t(key, values);
