// The dialog extension: plugin:dialog|open {options: {directory, multiple, defaultPath, title}}
// shows the system's file or folder chooser over the calling window and answers the chosen
// path (a list of them with `multiple`), or null when the user cancels.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::dialog {

shell::Extension dialog_extension();

}  // namespace quorla::ext::dialog
