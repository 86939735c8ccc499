import { vi } from "vitest";

/** A stand-in for the toaster's `toast`, so tests can count what the user would see. */
export function toastMock() {
  return Object.assign(vi.fn(), {
    success: vi.fn(),
    error: vi.fn(),
    info: vi.fn(),
    warning: vi.fn(),
    dismiss: vi.fn(),
  });
}
