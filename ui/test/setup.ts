import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// Small, busy machines: give asynchronous expectations room before they count as failed.
configure({ asyncUtilTimeout: 5_000 });

afterEach(() => {
  cleanup();
});
