// The clipboard extension: plugin:clipboard-manager|write_text {text} puts the text on the
// system clipboard (the X CLIPBOARD selection).
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::clipboard {

shell::Extension clipboard_extension();

}  // namespace quorla::ext::clipboard
