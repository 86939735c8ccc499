/** The application's identity as the shell answers it. */
import { invoke } from "../ipc";

export function appVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

export function appName(): Promise<string> {
  return invoke<string>("plugin:app|name");
}
