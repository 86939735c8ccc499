import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from "react";
import { useTranslation } from "react-i18next";
import { cn } from "../cn";
import { i18n } from "../i18n/i18n";
import { acceleratorFromKeyEvent, displayAccelerator, isSuperKey } from "./recorded-accelerator";

export interface ShortcutRecorderProps {
  /** The stored accelerator text, or null while the default is in use. */
  value: string | null;
  defaultValue: string;
  /** A recorded accelerator text, or null for the default. */
  onChange: (value: string | null) => void;
  disabled?: boolean;
  className?: string;
}

/**
 * A control that records a key combination when clicked. While it records it sees every key
 * before anything else on the page (the dialog's Escape included); Escape or a focus loss
 * cancels, and releasing a key after a combination reports it.
 */
export function ShortcutRecorder({
  value,
  defaultValue,
  onChange,
  disabled = false,
  className,
}: ShortcutRecorderProps) {
  const { t } = useTranslation(undefined, { i18n });
  const [recording, setRecording] = useState(false);
  const [pending, setPending] = useState<string | null>(null);
  const controlRef = useRef<HTMLButtonElement>(null);
  // The listeners read the pending combination here, so that a new render does not lose it.
  const pendingRef = useRef<string | null>(null);
  const superHeldRef = useRef(false);

  // Every end of a recording forgets what it saw, the held Super key included: its release may
  // come after the listeners are gone.
  const stop = useCallback(() => {
    pendingRef.current = null;
    superHeldRef.current = false;
    setPending(null);
    setRecording(false);
  }, []);

  const start = () => {
    if (disabled) return;
    superHeldRef.current = false;
    setRecording(true);
    controlRef.current?.focus();
  };

  useEffect(() => {
    if (!recording) return;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (isSuperKey(event)) superHeldRef.current = true;
      if (event.key === "Escape") {
        stop();
        return;
      }
      const recorded = acceleratorFromKeyEvent(event, undefined, superHeldRef.current);
      if (recorded) {
        pendingRef.current = recorded;
        setPending(recorded);
      }
    };
    // Releasing modifiers alone keeps the recording going; the first release after a
    // combination reports it.
    const onKeyUp = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (isSuperKey(event)) superHeldRef.current = false;
      const recorded = pendingRef.current;
      if (recorded === null) return;
      stop();
      onChange(recorded === defaultValue ? null : recorded);
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
    };
  }, [recording, defaultValue, onChange, stop]);

  const onKeyDown = (event: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (recording || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    start();
  };

  const shown = recording
    ? pending && displayAccelerator(pending)
    : displayAccelerator(value ?? defaultValue);

  return (
    <div className={cn("flex items-center gap-2", className)}>
      <button
        ref={controlRef}
        type="button"
        data-slot="shortcut-recorder"
        data-recording={recording || undefined}
        disabled={disabled}
        onClick={start}
        onKeyDown={onKeyDown}
        onBlur={() => {
          if (recording) stop();
        }}
        className={cn(
          "border-input bg-background flex h-8 min-w-32 cursor-pointer items-center justify-center rounded-md border px-3 font-mono text-sm transition-colors outline-none focus-visible:ring-2 focus-visible:ring-ring/50 disabled:cursor-not-allowed disabled:opacity-50",
          recording && "bg-muted ring-ring ring-2",
          !recording && value === null && "text-muted-foreground",
        )}
      >
        {shown ?? <span className="text-muted-foreground animate-pulse">Press shortcut...</span>}
      </button>
      {value !== null && !disabled && (
        <button
          type="button"
          className="text-muted-foreground hover:text-foreground cursor-pointer text-xs underline underline-offset-2"
          onClick={(event) => {
            event.stopPropagation();
            onChange(null);
          }}
        >
          {t("common.reset")}
        </button>
      )}
    </div>
  );
}
