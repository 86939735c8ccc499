// What the commands need besides their arguments: the managed vault state, the user's
// directories, and the platform's opener, notifier, trash, quick-pane host and event sink.
// Start-up fills it in once; tests give fakes.
#pragma once

#include <functional>
#include <memory>

#include "src/commands/app_dirs.h"
#include "src/commands/notifications.h"
#include "src/commands/quick_pane.h"
#include "src/vault/manager.h"
#include "src/vault/trash.h"
#include "src/vault/watcher.h"

namespace quorla::bindings {

struct Services {
  // The managed VaultManager; null only when start-up did not register one.
  std::shared_ptr<vault::VaultManager> vault_manager;
  // Where the watcher's "vault-changed" goes once a vault is initialised.
  std::shared_ptr<vault::EventSink> events;
  commands::UserEnvironment environment;
  std::shared_ptr<commands::Opener> opener;
  std::shared_ptr<commands::Notifier> notifier;
  std::shared_ptr<vault::Trash> trash;  // null: the system Trash
  std::shared_ptr<commands::QuickPaneHost> quick_pane;
  // Starts a task on the task runtime; it must not run the task inside the call.
  std::function<void(std::function<void()>)> spawn;
  // Runs a write of the vault's files away from the main thread (a file flushed to disk must
  // not hold up the window's input); the vault's later commands wait for it at the gate, so
  // they still run one after another in arrival order. Empty: the write runs in the call.
  std::function<void(std::function<void()>)> write_vault;
};

}  // namespace quorla::bindings
