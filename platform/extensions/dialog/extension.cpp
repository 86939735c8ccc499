/*
 * Opens a native file or folder chooser and answers when the user responds. The `open` command
 * checks its options, builds the chooser and returns while the dialog is still showing. What must
 * survive until then travels in an OpenRequest through the signal's user data to on_response,
 * which sends the reply and frees the request.
 */
#include "platform/extensions/dialog/extension.h"

#include "base/glib.h"

#include <gtk/gtk.h>

#include <filesystem>

namespace quorla::ext::dialog {
namespace {

using nlohmann::json;

// Holds the chooser as well as the reply, because the command's local variables are gone by the
// time the user responds.
struct OpenRequest {
  base::GObjectPtr<GtkFileChooserNative> chooser;
  bool multiple = false;
  shell::Reply reply;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes the request back from the signal, so it is freed on every path; a request can therefore
  // serve one response only.
  std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json paths = json::array();
    // The JSON array copies each name, which allows the list and its strings to be freed right
    // after the loop.
    for (GSList* it = files; it != nullptr; it = it->next) {
      paths.push_back(static_cast<const char*>(it->data));
    }
    g_slist_free_full(files, g_free);
    // With `multiple`, even a single choice is answered as a list: ["/srv/a.txt"] rather than
    // "/srv/a.txt".
    if (request->multiple) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths[0];
    }
  }
  request->reply.resolve(answer);
}

// Gives an empty optional for an absent or null option and an error for a wrong type. Any T other
// than bool is checked as a string.
template <typename T>
std::expected<std::optional<T>, std::string> option(const json& options, const char* key) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) {
    return std::nullopt;
  }
  if (!(std::is_same_v<T, bool> ? it->is_boolean() : it->is_string())) {
    return std::unexpected(std::string("invalid args `options.") + key + "` for command `open`");
  }
  return it->get<T>();
}

}  // namespace

shell::Extension dialog_extension() {
  shell::Extension extension;
  extension.name = "dialog";
  extension.commands["open"] = [](shell::App& app, shell::PluginCall call, shell::Reply reply) {
    // A named object, so that `options` can refer to either it or the caller's value without a
    // copy.
    const json empty = json::object();
    auto options_it = call.args.find("options");
    const json& options =
        options_it == call.args.end() || options_it->is_null() ? empty : *options_it;
    if (!options.is_object()) {
      return reply.reject_text("invalid args `options` for command `open`");
    }
    auto directory = option<bool>(options, "directory");
    auto multiple = option<bool>(options, "multiple");
    auto default_path = option<std::string>(options, "defaultPath");
    auto title = option<std::string>(options, "title");
    // Answers the first error in the order listed. Past this loop all four results hold a value,
    // which the `->` accesses below depend on.
    for (const std::string* error :
         {directory ? nullptr : &directory.error(), multiple ? nullptr : &multiple.error(),
          default_path ? nullptr : &default_path.error(), title ? nullptr : &title.error()}) {
      if (error != nullptr) {
        return reply.reject_text(*error);
      }
    }
    auto window = app.window(call.caller.window);
    // When the calling window is not found, the chooser opens without a parent.
    GtkWindow* parent = window ? window->gtk_window() : nullptr;
    bool pick_directory = directory->value_or(false);
    const char* heading = title->has_value()
                              ? title->value().c_str()
                              : (pick_directory ? "Choose a Folder" : "Choose a File");
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        heading, parent,
        pick_directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        pick_directory ? "_Select" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // on_response reads file names, which GTK can give for local files only.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple->value_or(false));
    // A folder is opened and an existing file is preselected; any other path leaves GTK's default.
    // The error_code overloads keep an unreadable path from throwing.
    if (default_path->has_value()) {
      std::error_code ignored;
      std::filesystem::path start = default_path->value();
      if (std::filesystem::is_directory(start, ignored)) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.c_str());
      } else if (std::filesystem::exists(start, ignored)) {
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), start.c_str());
      }
    }
    // From here the request owns the chooser, and the signal connected below carries the request
    // to on_response. Connecting comes before showing so that no response can be missed.
    auto* request = static_cast<OpenRequest*>(base::box(OpenRequest{
        base::GObjectPtr<GtkFileChooserNative>(chooser), multiple->value_or(false), reply}));
    g_signal_connect(chooser, "response", G_CALLBACK(on_response), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  };
  return extension;
}

}  // namespace quorla::ext::dialog
