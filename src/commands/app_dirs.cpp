/*
 * Works out the application data directory from a snapshot of the user's environment, then either
 * returns it as text or opens it. from_process takes the snapshot, home_dir picks the home, and
 * resolve_app_data_dir builds the path that both commands start from. No result is kept between
 * calls.
 */
#include "src/commands/app_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "src/commands/file_io.h"
#include "src/commands/text.h"

namespace quorla::commands {
namespace {

// Keeps unset (nullopt) apart from set but empty (an empty string). The value is copied because a
// later change of the environment may invalidate getenv's pointer.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> account_database_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit; 16384 bytes then serve. The entry's strings point
  // into this buffer, so the directory is copied out before returning.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

UserEnvironment UserEnvironment::from_process() {
  UserEnvironment env{.home = variable("HOME"), .xdg_data_home = variable("XDG_DATA_HOME")};
  if (!env.home || env.home->empty()) {
    env.account_home = account_database_home();
  }
  return env;
}

std::optional<std::filesystem::path> home_dir(const UserEnvironment& env) {
  if (env.home && !env.home->empty()) {
    return std::filesystem::path(*env.home);
  }
  if (env.account_home && !env.account_home->empty()) {
    return std::filesystem::path(*env.account_home);
  }
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> resolve_app_data_dir(const UserEnvironment& env) {
  // An empty or relative value is not absolute and falls through to the home. "/data" gives
  // /data/app.quorla.desktop; "data" with home /home/u gives
  // /home/u/.local/share/app.quorla.desktop.
  if (env.xdg_data_home && std::filesystem::path(*env.xdg_data_home).is_absolute()) {
    return std::filesystem::path(*env.xdg_data_home) / kAppIdentifier;
  }
  auto home = home_dir(env);
  if (!home) {
    return std::unexpected("unknown path");
  }
  return *home / ".local" / "share" / kAppIdentifier;
}

std::expected<std::string, std::string> get_app_data_dir(const UserEnvironment& env) {
  auto dir = resolve_app_data_dir(env);
  if (!dir) {
    return std::unexpected(dir.error());
  }
  return path_to_text(*dir);
}

void open_app_data_dir(const UserEnvironment& env, Opener& opener, Opener::Done done) {
  auto dir = resolve_app_data_dir(env);
  if (!dir) {
    done(std::unexpected(dir.error()));
    return;
  }
  // Something other than a directory in its place is refused rather than handed to the opener,
  // which would launch whatever handles that file.
  if (auto created = create_private_directories(*dir); !created) {
    done(std::unexpected(created.error()));
    return;
  }
  opener.open_path(path_to_text(*dir), std::move(done));
}

}  // namespace quorla::commands
