// The opener extension: plugin:opener|open_url {url}, open_path {path} and reveal_item_in_dir
// {paths}, each checked against the scopes the permission set hands the call.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::opener {

shell::Extension opener_extension();

}  // namespace quorla::ext::opener
