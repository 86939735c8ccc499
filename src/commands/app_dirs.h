// The application data directory: where the app keeps preferences.json and the recovery folder.
// It is resolved anew on every call from the user's environment, which callers pass in so that
// tests can point HOME and XDG_DATA_HOME at temporary folders.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorla::commands {

// The application identifier joined to the per-user data directory.
inline constexpr const char* kAppIdentifier = "app.quorla.desktop";

// The environment the per-user directories come from.
struct UserEnvironment {
  std::optional<std::string> home;           // $HOME, nullopt when unset
  std::optional<std::string> xdg_data_home;  // $XDG_DATA_HOME, nullopt when unset
  std::optional<std::string> account_home;   // the account database's home of the current user

  // Reads the process environment now; asks the account database only when HOME is unset or empty.
  static UserEnvironment from_process();
};

// HOME when set and not empty, else the account database's home when not empty.
std::optional<std::filesystem::path> home_dir(const UserEnvironment& env);

// $XDG_DATA_HOME when absolute, else the home's .local/share, joined with the identifier.
// Fails with "unknown path" when neither can be determined.
std::expected<std::filesystem::path, std::string> resolve_app_data_dir(const UserEnvironment& env);

// Opens a path with the desktop's default handler (for a directory, the file manager).
class Opener {
 public:
  // Called once with the outcome: nothing, or the opener's error text.
  using Done = std::function<void(std::expected<void, std::string>)>;
  virtual ~Opener() = default;
  // Starts opening the path; done may run later, on the thread the opener answers on.
  virtual void open_path(const std::string& path, Done done) = 0;
};

// Command: the application data directory's path as text; it need not exist.
std::expected<std::string, std::string> get_app_data_dir(const UserEnvironment& env);

// Command: creates the application data directory if missing and opens it with the opener.
// done gets the outcome: a resolution or creation failure at once, else the opener's answer.
void open_app_data_dir(const UserEnvironment& env, Opener& opener, Opener::Done done);

}  // namespace quorla::commands
