import { Info } from "lucide-react";
import { createContext, useContext, useId, type ReactNode } from "react";
import { Label, Separator, Switch } from "../../shared/ui/fields";

/**
 * The dialog's content element. Lists that pop up from the panes render inside it: the modal
 * dialog keeps the pointer and the focus from everything outside its content.
 */
export const DialogContainer = createContext<HTMLElement | null>(null);

export function useDialogContainer(): HTMLElement | null {
  return useContext(DialogContainer);
}

/** The muted note at the top of a pane. */
export function InfoBox({ children }: { children: ReactNode }) {
  return (
    <div className="bg-muted/50 flex items-start gap-2.5 rounded-lg p-3">
      <Info className="text-muted-foreground mt-0.5 size-4 shrink-0" aria-hidden="true" />
      <p className="text-muted-foreground text-sm leading-relaxed">{children}</p>
    </div>
  );
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-4">
      <div className="flex flex-col gap-2">
        <h3 className="text-lg font-medium">{title}</h3>
        <Separator />
      </div>
      {children}
    </section>
  );
}

/** A label over its control, with an optional muted description under them. */
export function Field({
  label,
  description,
  children,
}: {
  label: string;
  description?: string;
  /** Given the id the label points at (for a form control) and the label's own id. */
  children: (ids: { id: string; labelId: string }) => ReactNode;
}) {
  const id = useId();
  const labelId = `${id}-label`;
  return (
    <div className="flex flex-col gap-2">
      <Label id={labelId} htmlFor={id}>
        {label}
      </Label>
      {children({ id, labelId })}
      {description && <p className="text-muted-foreground text-sm">{description}</p>}
    </div>
  );
}

export function SwitchRow({
  label,
  description,
  checked,
  disabled,
  onCheckedChange,
}: {
  label: string;
  description: string;
  checked: boolean;
  disabled: boolean;
  onCheckedChange: (checked: boolean) => void;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-4">
        <Label htmlFor={id}>{label}</Label>
        <Switch
          id={id}
          checked={checked}
          disabled={disabled}
          onCheckedChange={(next) => onCheckedChange(next)}
        />
      </div>
      <p className="text-muted-foreground text-sm">{description}</p>
    </div>
  );
}
