/**
 * Reports the editor's text after a pause in editing, and at once when asked (`flush`): the
 * editor flushes when it goes away, so an edit made just before switching documents or closing
 * the editor is reported, to the document it was made in. Reports only when the text differs
 * from the one last reported (or loaded).
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { logger } from "../shared/logger";

export const REPORT_DELAY_MS = 200;

export interface ChangeReporterOptions {
  /** The text the editor was loaded with. */
  initial: string;
  /** The Markdown of a document (written onto the loaded text). */
  write: (doc: ProseNode) => string;
  report: (markdown: string) => void;
  delay?: number;
}

export class ChangeReporter {
  readonly #options: ChangeReporterOptions;
  #reported: string;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #view: EditorView | undefined;

  readonly plugin = $prose(
    () =>
      new Plugin({
        key: new PluginKey("change-reporter"),
        view: (view) => {
          this.#view = view;
          return {
            // Destroying the editor reports what is still waiting.
            destroy: () => {
              this.flush();
              this.#view = undefined;
            },
          };
        },
        state: {
          init: () => null,
          apply: (tr, value) => {
            // Changes kept out of the undo history are the editor's own bookkeeping.
            if (tr.docChanged && tr.getMeta("addToHistory") !== false) this.#schedule();
            return value;
          },
        },
      }),
  );

  constructor(options: ChangeReporterOptions) {
    this.#options = options;
    this.#reported = options.initial;
  }

  /** Whether an edit is waiting for its pause to end. */
  get pending(): boolean {
    return this.#timer !== undefined;
  }

  /** Reports a waiting edit now. */
  flush(): void {
    if (this.#timer === undefined) return;
    clearTimeout(this.#timer);
    this.#timer = undefined;
    const view = this.#view;
    if (!view) return;
    let markdown: string;
    try {
      markdown = this.#options.write(view.state.doc);
    } catch (error) {
      // The library failed on this document; the next edit tries again.
      logger.error("Writing the note as Markdown failed", error);
      return;
    }
    if (markdown === this.#reported) return;
    this.#reported = markdown;
    this.#options.report(markdown);
  }

  #schedule(): void {
    if (this.#timer !== undefined) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      // Leave the timer set so that flush reports.
      this.flush();
    }, this.#options.delay ?? REPORT_DELAY_MS);
  }
}
