import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { lazyPart, preloadParts, usePartLoaded } from "./lazy-part";

function Greeting({ name }: { name: string }) {
  const [count, setCount] = useState(0);
  return (
    <button type="button" onClick={() => setCount(count + 1)}>
      hello {name} {count}
    </button>
  );
}

/** A part whose code arrives when the test says so. */
function deferredPart() {
  let arrive: () => void = () => {};
  const load = vi.fn(
    () =>
      new Promise<typeof Greeting>((resolve) => {
        arrive = () => resolve(Greeting);
      }),
  );
  const Part = lazyPart(load, ({ name }) => <span>waiting for {name}</span>);
  return { Part, load, arrive: () => act(async () => arrive()) };
}

describe("lazyPart", () => {
  it("shows the fallback with the part's props until the code arrives, fetching it once", async () => {
    const { Part, load, arrive } = deferredPart();
    const { rerender } = render(<Part name="Ada" />);
    expect(screen.getByText("waiting for Ada")).toBeInTheDocument();
    rerender(<Part name="Bea" />);
    expect(screen.getByText("waiting for Bea")).toBeInTheDocument();
    await arrive();
    expect(screen.getByRole("button")).toHaveTextContent("hello Bea 0");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("renders at once, without the fallback, once preloaded", async () => {
    const { Part, load, arrive } = deferredPart();
    const preloaded = preloadParts([Part, Greeting, "not a part"]);
    await arrive();
    await preloaded;
    render(<Part name="Ada" />);
    expect(screen.getByRole("button")).toHaveTextContent("hello Ada 0");
    expect(screen.queryByText(/waiting/)).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("tells whether its code has come, following its arrival, without fetching it", async () => {
    const { Part, load, arrive } = deferredPart();
    function Loaded() {
      return <output>{usePartLoaded(Part) ? "loaded" : "not loaded"}</output>;
    }
    render(<Loaded />);
    expect(screen.getByRole("status")).toHaveTextContent("not loaded");
    expect(load).not.toHaveBeenCalled();
    const preloaded = Part.preload();
    expect(screen.getByRole("status")).toHaveTextContent("not loaded");
    await arrive();
    await preloaded;
    expect(screen.getByRole("status")).toHaveTextContent("loaded");
    expect(Part.isLoaded()).toBe(true);
  });

  it("keeps a part that waited for its code mounted as it renders again", async () => {
    const { Part, arrive } = deferredPart();
    const { rerender } = render(<Part name="Ada" />);
    await arrive();
    act(() => screen.getByRole("button").click());
    rerender(<Part name="Bea" />);
    expect(screen.getByRole("button")).toHaveTextContent("hello Bea 1");
  });
});
