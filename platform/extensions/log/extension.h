// The logging extension of the shell: gives the process's logger its three targets (standard
// output, the web views' consoles, a file of at most 5,000,000 bytes in App::log_dir()) when it
// is registered. Each record for the pages is handed to the main thread and written to the
// console of every window's web view at its level (console.error, warn, info or debug); the text
// travels as an argument of the call, never as part of a script's source.
//
// Start-up registers it with the other extensions:  builder.extension(log_extension());
// Records written before any window exists, or after the event loop has ended, reach standard
// output and the file only.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::log {

shell::Extension log_extension();

}  // namespace quorla::ext::log
