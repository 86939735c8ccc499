import type { MouseEvent, ReactNode } from "react";
import { cn } from "../../shared/cn";
import { ownContextMenu } from "../../shared/ui/events";

export interface ViewHeaderProps {
  title: string;
  children?: ReactNode;
  actions?: ReactNode;
  /** Without one, a right-click on the header is left to the page. */
  onContextMenu?: (event: MouseEvent<HTMLElement>) => void;
}

/** The row above a view: its title, optional middle content and actions at the far end. */
export function ViewHeader({ title, children, actions, onContextMenu }: ViewHeaderProps) {
  return (
    <header
      data-slot="view-header"
      className="@container/header flex h-14 shrink-0 items-center gap-3 border-b px-4 @sm/header:gap-4 @sm/header:px-6"
      onContextMenu={onContextMenu && ownContextMenu(onContextMenu)}
    >
      <h1 className={cn("min-w-0 truncate text-lg font-semibold @sm/header:text-xl")}>{title}</h1>
      {children && <div className="flex min-w-0 items-center gap-2">{children}</div>}
      {actions && <div className="ml-auto flex shrink-0 items-center gap-2">{actions}</div>}
    </header>
  );
}
