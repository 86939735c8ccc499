import { toast } from "sonner";
import type { Result, VaultError } from "../../shared/bindings";

function field(error: Record<string, unknown>, name: string): string {
  return String(error[name]);
}

/** The user-facing wording of a vault error record; anything else is an unknown error. */
export function describeVaultError(error: unknown): string {
  if (typeof error !== "object" || error === null) return "Unknown error occurred";
  const record = error as Record<string, unknown>;
  switch (record.type) {
    case "notConfigured":
      return "Vault not configured. Please set up your task directories in preferences.";
    case "fileNotFound":
      return `File not found: ${field(record, "path")}`;
    case "entityNotFound":
      return `${field(record, "entity_type")} not found: ${field(record, "id")}`;
    case "readError":
      return `Failed to read file: ${field(record, "message")}`;
    case "writeError":
      return `Failed to write file: ${field(record, "message")}`;
    case "parseError":
      return `Failed to parse file: ${field(record, "message")}`;
    case "validationError":
      return `Validation error (${field(record, "field")}): ${field(record, "message")}`;
    case "watcherError":
      return `File watcher error: ${field(record, "message")}`;
    case "internal":
      return `Internal error: ${field(record, "message")}`;
    case "changedOutside":
      return `Changed outside the app: ${field(record, "path")}`;
    default:
      return "Unknown error occurred";
  }
}

/** Shows the error toast of a failed vault action and returns its wording. */
export function reportVaultError(error: unknown, action: string): string {
  const wording = describeVaultError(error);
  toast.error(`${action} failed`, { description: wording });
  return wording;
}

/**
 * The data of a command's answer; an error answer is toasted under `action` and thrown as an
 * Error carrying the wording, so that queries and mutations count the attempt as failed.
 */
export function unwrapOrReport<T>(result: Result<T, unknown>, action: string): T {
  if (result.status === "error") throw new Error(reportVaultError(result.error, action));
  return result.data;
}

/** A command's error answer, carried through a mutation's attempts to be reported once. */
export class VaultCommandError extends Error {
  constructor(readonly error: unknown) {
    super(describeVaultError(error));
  }
}

/** The data of a command's answer; an error answer is thrown as a `VaultCommandError`. */
export function unwrapOrThrow<T>(result: Result<T, unknown>): T {
  if (result.status === "error") throw new VaultCommandError(result.error);
  return result.data;
}

/**
 * Shows the error toast of a mutation that failed for good, whatever it threw: called once per
 * failure, after the retries, so that a failure shows one toast.
 */
export function reportMutationError(error: unknown, action: string): void {
  reportVaultError(error instanceof VaultCommandError ? error.error : error, action);
}

/**
 * Whether a command's error (or the `VaultCommandError` carrying it) is a body write the vault
 * refused because the file changed outside since the text was loaded: the editor shows it, so it
 * is neither retried nor toasted.
 */
export function isChangedOutside(
  error: unknown,
): error is Extract<VaultError, { type: "changedOutside" }> | VaultCommandError {
  const record = error instanceof VaultCommandError ? error.error : error;
  return (
    typeof record === "object" &&
    record !== null &&
    (record as { type?: unknown }).type === "changedOutside"
  );
}
