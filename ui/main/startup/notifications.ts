import { toast } from "sonner";
import { commands } from "../../shared/bindings";

export type NotificationType = "success" | "error" | "info" | "warning";

export interface NotificationOptions {
  type?: NotificationType;
  native?: boolean;
  duration?: number;
}

function toastText(title: string, message?: string): string {
  return message ? `${title}: ${message}` : title;
}

/** Shows a toast or a native notification; never fails. */
export async function showNotification(
  title: string,
  message?: string,
  options: NotificationOptions = {},
): Promise<void> {
  const { type = "info", native = false, duration } = options;
  try {
    if (native) {
      let delivered = false;
      try {
        delivered = (await commands.sendNativeNotification(title, message ?? null)).status === "ok";
      } catch {
        delivered = false;
      }
      if (!delivered) toast.error(toastText(title, message));
      return;
    }
    const text = toastText(title, message);
    const toastOptions = duration === undefined ? {} : { duration };
    if (type === "success") toast.success(text, toastOptions);
    else if (type === "error") toast.error(text, toastOptions);
    else if (type === "warning") toast.warning(text, toastOptions);
    else toast.info(text, toastOptions);
  } catch {
    // A notification that cannot be shown is not worth a failure of its caller.
  }
}

export const notify = {
  success: (title: string, message?: string, native?: boolean) =>
    showNotification(title, message, { type: "success", native: native ?? false }),
  error: (title: string, message?: string, native?: boolean) =>
    showNotification(title, message, { type: "error", native: native ?? false }),
  info: (title: string, message?: string, native?: boolean) =>
    showNotification(title, message, { type: "info", native: native ?? false }),
  warning: (title: string, message?: string, native?: boolean) =>
    showNotification(title, message, { type: "warning", native: native ?? false }),
};
