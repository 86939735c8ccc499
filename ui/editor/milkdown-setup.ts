/**
 * How the Markdown editor and the read-only preview are put together from the editor library:
 * the presets, the list-item block, undo history, the own plug-ins and the change reporter, and
 * the settings that keep the library's Markdown close to what people write (tables without
 * column padding, so editing one cell does not rewrite every row).
 */
import {
  defaultValueCtx,
  Editor,
  editorStateTimerCtx,
  editorViewCtx,
  editorViewOptionsCtx,
  parserCtx,
  ParserReady,
  remarkCtx,
  rootCtx,
  schemaCtx,
} from "@milkdown/kit/core";
import { createTimer, type Ctx, type MilkdownPlugin } from "@milkdown/kit/ctx";
import { listItemBlockComponent } from "@milkdown/kit/component/list-item-block";
import { history } from "@milkdown/kit/plugin/history";
import { commonmark } from "@milkdown/kit/preset/commonmark";
import { gfm, remarkGFMPlugin } from "@milkdown/kit/preset/gfm";
import { ChangeReporter } from "./change-reporter";
import { MarkdownCodec, type ReadSource } from "./markdown-codec";
import { MarkdownSource } from "./markdown-source";
import { linkEnhancements, taskListInputRule } from "./plugins";

function configureMarkdown(ctx: Ctx): void {
  ctx.set(remarkGFMPlugin.options.key, { tablePipeAlign: false });
}

/** The editor's parser and serializer. */
export function codecOf(ctx: Ctx): MarkdownCodec {
  return new MarkdownCodec(ctx.get(schemaCtx), ctx.get(remarkCtx));
}

/**
 * The editor reads its text with the same parse as the source kept for writing back (read once,
 * not twice: reading is the costly part of opening a long note).
 */
function sharedRead(onRead: (read: ReadSource) => void): MilkdownPlugin {
  const SharedReadReady = createTimer("SharedReadReady");
  return (ctx) => {
    ctx.record(SharedReadReady);
    ctx.update(editorStateTimerCtx, (timers) => timers.concat(SharedReadReady));
    return async () => {
      await ctx.wait(ParserReady);
      const codec = codecOf(ctx);
      const schema = ctx.get(schemaCtx);
      const parse = ctx.get(parserCtx);
      ctx.set(parserCtx, (text) => {
        const read = codec.readSource(text);
        const doc = schema.topNodeType.createAndFill(null, read.nodesOfEach.flat());
        if (!doc) return parse(text);
        onRead(read);
        return doc;
      });
      ctx.done(SharedReadReady);
      return () => {
        ctx.clearTimer(SharedReadReady);
      };
    };
  };
}

export interface MarkdownEditorInstance {
  /** Available at once, so that an edit made while the editor still loads can be flushed. */
  reporter: ChangeReporter;
  /** The editor once it is built. */
  ready: Promise<Editor>;
}

/**
 * Creates the editor in `root` with `text`; edits are reported through `report` as whole
 * Markdown texts in which everything the user left alone is as it was in `text`.
 */
export function createMarkdownEditor(
  root: HTMLElement,
  text: string,
  report: (markdown: string) => void,
): MarkdownEditorInstance {
  const loaded: { editor?: Editor; source?: MarkdownSource; read?: ReadSource } = {};
  // The source is read with the editor's own parser, which exists once the editor's view does.
  const sourceOf = (editor: Editor) =>
    (loaded.source ??= editor.action(
      (ctx) =>
        new MarkdownSource(codecOf(ctx), text, ctx.get(editorViewCtx).state.doc, loaded.read),
    ));
  const reporter = new ChangeReporter({
    initial: text,
    write: (doc) => sourceOf(loaded.editor!).write(doc),
    report,
  });
  loaded.editor = Editor.make()
    .config((ctx) => {
      ctx.set(rootCtx, root);
      ctx.set(defaultValueCtx, text);
      configureMarkdown(ctx);
    })
    .use(sharedRead((read) => (loaded.read = read)))
    .use(commonmark)
    .use(gfm)
    .use(listItemBlockComponent)
    .use(reporter.plugin)
    .use(history)
    .use(taskListInputRule)
    .use(linkEnhancements);
  const ready = loaded.editor.create().then((editor) => {
    sourceOf(editor);
    return editor;
  });
  return { reporter, ready };
}

/** A read-only rendering of `text` with the two presets only. */
export function createMarkdownPreview(root: HTMLElement, text: string): Promise<Editor> {
  return Editor.make()
    .config((ctx) => {
      ctx.set(rootCtx, root);
      ctx.set(defaultValueCtx, text);
      ctx.update(editorViewOptionsCtx, (options) => ({ ...options, editable: () => false }));
      configureMarkdown(ctx);
    })
    .use(commonmark)
    .use(gfm)
    .create();
}
