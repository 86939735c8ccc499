import { invoke } from "../ipc";

/** Ends the application and starts it again (after an installed update). */
export function restartApp(): Promise<void> {
  return invoke<void>("plugin:process|restart");
}
