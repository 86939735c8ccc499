// The OS information extension: plugin:os|locale answers the system locale ("en-GB") or null.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::os {

shell::Extension os_extension();

}  // namespace quorla::ext::os
