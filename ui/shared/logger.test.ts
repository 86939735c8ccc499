import { describe, expect, it, vi } from "vitest";
import { Logger } from "./logger";

describe("logger", () => {
  it("writes nothing while the development switch is off", () => {
    const spies = (["debug", "info", "warn", "error"] as const).map((m) =>
      vi.spyOn(console, m).mockImplementation(() => {}),
    );
    const logger = new Logger();
    logger.trace("a");
    logger.info("b", { c: 1 });
    logger.error("d");
    for (const spy of spies) expect(spy).not.toHaveBeenCalled();
  });

  it("writes a prefixed line per call when on, with the context as a further argument", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    const logger = new Logger();
    logger.isDevelopment = true;
    logger.info("started");
    logger.trace("detail", { n: 1 });
    expect(info.mock.calls[0]).toHaveLength(2);
    expect(info.mock.calls[0][0]).toMatch(/^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] \[INFO\]$/);
    expect(info.mock.calls[0][1]).toBe("started");
    expect(debug.mock.calls[0]).toHaveLength(3);
    expect(debug.mock.calls[0][0]).toMatch(/\[TRACE\]$/);
  });
});
