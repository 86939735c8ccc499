/** What the OS-information extension tells the page: the system locale and the platform. */
import { invoke, platformName } from "../ipc";

export type Platform = "macos" | "windows" | "linux";

/** The system locale as a language tag (such as "en-GB"), or null when the system has none. */
export function systemLocale(): Promise<string | null> {
  return invoke<string | null>("plugin:os|locale");
}

let detected: Platform | undefined;

/**
 * The platform class the page runs on: "macos" and "windows" as reported, every other name
 * "linux"; "macos" when the page interface cannot tell. The first answer holds for the page's
 * lifetime.
 */
export function getPlatform(): Platform {
  if (detected === undefined) {
    let name: string;
    try {
      name = platformName();
    } catch {
      name = "macos";
    }
    if (name === "") name = "macos";
    detected = name === "macos" || name === "windows" ? name : "linux";
  }
  return detected;
}

/** Forgets the detected platform, so that a test can run as another one. */
export function resetPlatformForTests(): void {
  detected = undefined;
}
