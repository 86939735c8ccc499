import type { ReactNode } from "react";

/** A part of a view under a small muted heading. */
export function ViewSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section data-slot="view-section" className="flex flex-col gap-2">
      <h2 className="text-muted-foreground text-xs font-medium tracking-wide uppercase">{title}</h2>
      {children}
    </section>
  );
}
