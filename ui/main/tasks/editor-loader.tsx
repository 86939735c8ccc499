/**
 * The Markdown editor and the notes preview as the main window uses them: their code is fetched
 * on first use, grey bars stand in while it loads, and a failure to load or render shows a line
 * of text in their place while the rest of the page goes on working.
 */
import { Component, lazy, Suspense, type ReactNode } from "react";
import type { MarkdownEditorProps } from "../../editor/markdown-editor";
import type { MilkdownPreviewProps } from "../../editor/milkdown";
import { EditorSkeleton, PreviewSkeleton } from "../../editor/skeletons";
import { logger } from "../../shared/logger";

const MarkdownEditor = lazy(() =>
  import("../../editor/markdown-editor").then((module) => ({ default: module.MarkdownEditor })),
);

const MilkdownPreview = lazy(() =>
  import("../../editor/milkdown").then((module) => ({ default: module.MilkdownPreview })),
);

class LoadFailure extends Component<{ message: string; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown): void {
    logger.error("The Markdown editor failed", error);
  }

  render() {
    if (this.state.failed)
      return <p className="text-muted-foreground p-4 text-sm">{this.props.message}</p>;
    return this.props.children;
  }
}

export function MarkdownEditorLoader(props: MarkdownEditorProps) {
  return (
    <LoadFailure message="Unable to load editor. Try refreshing the page.">
      <Suspense fallback={<EditorSkeleton />}>
        <MarkdownEditor {...props} />
      </Suspense>
    </LoadFailure>
  );
}

export function MilkdownPreviewLoader(props: MilkdownPreviewProps) {
  return (
    <LoadFailure message="Unable to load preview.">
      <Suspense fallback={<PreviewSkeleton />}>
        <MilkdownPreview {...props} />
      </Suspense>
    </LoadFailure>
  );
}
