import { useQuery } from "@tanstack/react-query";
import { commands, type DummyVaultPaths } from "../../shared/bindings";
import { appVersion } from "../../shared/platform/app";
import { appKeys, preferenceKeys } from "./keys";

/** Whether this is a development build; it never changes while the app runs. */
export function useDevMode(): boolean {
  const { data } = useQuery({
    queryKey: preferenceKeys.devMode(),
    queryFn: () => commands.isDevMode(),
    staleTime: Infinity,
  });
  return data === true;
}

/** The application's version text, or undefined until the shell has answered. */
export function useAppVersion(): string | undefined {
  const { data } = useQuery({
    queryKey: appKeys.version(),
    queryFn: appVersion,
    staleTime: Infinity,
  });
  return data;
}

export function dummyVaultPaths(): Promise<DummyVaultPaths> {
  return commands.getDummyVaultPaths();
}

/** Opens the application's data directory in the file manager; false when that failed. */
export async function openSettingsDirectory(): Promise<boolean> {
  try {
    const result = await commands.openAppDataDir();
    return result.status === "ok";
  } catch {
    return false;
  }
}
