// The process extension: plugin:process|restart ends the event loop the usual way (so that the
// run-event handlers save their state) and then starts the executable again in this process.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::process {

shell::Extension process_extension();

}  // namespace quorla::ext::process
