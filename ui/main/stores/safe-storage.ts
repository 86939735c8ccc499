import type { StateStorage } from "zustand/middleware";
import { noteStorageWrite } from "../../shared/before-close";

/**
 * The web view's local storage for the persisted stores, never throwing: where it cannot be
 * used (refused, full, unreadable) a store works from memory until the page is loaded again.
 */
export const safeLocalStorage: StateStorage = {
  getItem: (name) => {
    try {
      return window.localStorage.getItem(name);
    } catch {
      return null;
    }
  },
  setItem: (name, value) => {
    try {
      window.localStorage.setItem(name, value);
      noteStorageWrite();
    } catch {
      // Storage full or refused: keep working from memory.
    }
  },
  removeItem: (name) => {
    try {
      window.localStorage.removeItem(name);
      noteStorageWrite();
    } catch {
      // As above.
    }
  },
};
