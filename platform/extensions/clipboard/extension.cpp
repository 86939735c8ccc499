/*
 * Puts a caller's text on the clipboard and answers once per call: a missing or non-string `text`
 * is rejected before the clipboard is touched, and otherwise the reply is null.
 */
#include "platform/extensions/clipboard/extension.h"

#include <gtk/gtk.h>

namespace quorla::ext::clipboard {

shell::Extension clipboard_extension() {
  shell::Extension extension;
  extension.name = "clipboard-manager";
  extension.commands["write_text"] = [](shell::App&, shell::PluginCall call, shell::Reply reply) {
    auto text = call.args.find("text");
    if (text == call.args.end() || !text->is_string()) {
      return reply.reject_text("invalid args `text` for command `write_text`");
    }
    const std::string& value = text->get_ref<const std::string&>();
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // GTK copies the bytes during this call, so the reference into `call.args` need not outlive
    // the command.
    gtk_clipboard_set_text(clipboard, value.data(), static_cast<gint>(value.size()));
    // Offer the text to a clipboard manager, so that it outlives the application.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    reply.resolve(nullptr);
  };
  return extension;
}

}  // namespace quorla::ext::clipboard
