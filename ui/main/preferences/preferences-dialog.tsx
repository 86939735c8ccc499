import { Command, FolderOpen, Settings, Zap, type LucideIcon } from "lucide-react";
import { useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import type { TextKey } from "../../shared/i18n/en";
import { i18n } from "../../shared/i18n/i18n";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../shared/ui/dialog";
import {
  Breadcrumb,
  BreadcrumbItem,
  BreadcrumbList,
  BreadcrumbPage,
  BreadcrumbSeparator,
  Sidebar,
  SidebarContent,
  SidebarGroup,
  SidebarGroupContent,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
} from "../../shared/ui/layout";
import { useUIStore } from "../stores/ui-store";
import { AdvancedPane } from "./advanced-pane";
import { GeneralPane } from "./general-pane";
import { QuickEntryPane } from "./quick-entry-pane";
import { DialogContainer } from "./blocks";
import { VaultPane } from "./vault-pane";

export type PaneId = "general" | "vault" | "quickEntry" | "advanced";

export const PANES: readonly {
  id: PaneId;
  label: TextKey;
  icon: LucideIcon;
  Content: ComponentType;
}[] = [
  { id: "general", label: "preferences.general", icon: Settings, Content: GeneralPane },
  { id: "vault", label: "preferences.vault", icon: FolderOpen, Content: VaultPane },
  { id: "quickEntry", label: "preferences.quickEntry", icon: Command, Content: QuickEntryPane },
  { id: "advanced", label: "preferences.advanced", icon: Zap, Content: AdvancedPane },
];

/**
 * The preferences, shown while the ui-store says so. It stays mounted with the window, so the
 * pane last used is the one a reopened dialog shows. Every change is saved as it is made.
 */
export function PreferencesDialog() {
  const { t } = useTranslation(undefined, { i18n });
  const open = useUIStore((state) => state.preferencesOpen);
  const setOpen = useUIStore((state) => state.setPreferencesOpen);
  const [active, setActive] = useState<PaneId>("general");
  const pane = PANES.find((entry) => entry.id === active) ?? PANES[0];
  const [content, setContent] = useState<HTMLDivElement | null>(null);

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent
        ref={setContent}
        className="h-[600px] max-h-[calc(100vh-2rem)] gap-0 overflow-hidden p-0 sm:max-w-[900px] lg:max-w-[1000px]"
        // Escape in an open list closes the list, and in the tag input clears the typed text
        // and leaves the field (the input's own handler), not the dialog.
        onEscapeKeyDown={(event) => {
          if (
            event.target instanceof Element &&
            event.target.closest("[role=listbox], [data-slot=tag-input]")
          ) {
            event.preventDefault();
          }
        }}
      >
        <DialogTitle className="sr-only">{t("preferences.title")}</DialogTitle>
        <DialogDescription className="sr-only">{t("preferences.description")}</DialogDescription>
        <div className="flex h-full min-h-0">
          <Sidebar className="w-52 shrink-0 border-r">
            <SidebarContent>
              <SidebarGroup>
                <SidebarGroupContent>
                  <SidebarMenu>
                    {PANES.map(({ id, label, icon: Icon }) => (
                      <SidebarMenuItem key={id}>
                        <SidebarMenuButton
                          isActive={id === active}
                          aria-current={id === active ? "page" : undefined}
                          onClick={() => setActive(id)}
                        >
                          <Icon aria-hidden="true" />
                          <span>{t(label)}</span>
                        </SidebarMenuButton>
                      </SidebarMenuItem>
                    ))}
                  </SidebarMenu>
                </SidebarGroupContent>
              </SidebarGroup>
            </SidebarContent>
          </Sidebar>
          <div className="flex min-w-0 flex-1 flex-col">
            <header className="flex h-16 shrink-0 items-center px-6">
              <Breadcrumb>
                <BreadcrumbList>
                  <BreadcrumbItem>{t("preferences.title")}</BreadcrumbItem>
                  <BreadcrumbSeparator />
                  <BreadcrumbItem>
                    <BreadcrumbPage>{t(pane.label)}</BreadcrumbPage>
                  </BreadcrumbItem>
                </BreadcrumbList>
              </Breadcrumb>
            </header>
            {/* One scroll box per pane: each opens at its top. */}
            <div key={pane.id} className="min-h-0 flex-1 overflow-y-auto px-6 pb-6">
              <DialogContainer.Provider value={content}>
                <pane.Content />
              </DialogContainer.Provider>
            </div>
          </div>
        </div>
      </DialogContent>
    </Dialog>
  );
}
