import { Toaster } from "sonner";
import { useShortcutDispatcher } from "../commands/keyboard";
import { useTaskCreatedListener } from "../data/task-created";
import { useTheme } from "../startup/theme-provider";

/** The main window's layout: panes and dialogs join it as they are built; the toaster is here. */
export function MainLayout() {
  useTaskCreatedListener();
  useShortcutDispatcher();
  const { theme } = useTheme();
  return (
    <div className="bg-background text-foreground flex h-screen w-full flex-col overflow-hidden">
      <main className="min-h-0 flex-1" />
      <Toaster position="bottom-right" theme={theme} />
    </div>
  );
}
