/*
 * Uses Linux Landlock to limit where the calling thread can change the file system. A ruleset
 * first names the kinds of change to be denied by default, then gains one exception per permitted
 * directory tree, and is finally enforced on the thread. Nothing is restricted until that last
 * step, so an earlier error leaves file access as it was.
 */
#include "fuzz/dispatcher/write_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quorla::fuzz {
namespace {

// Newer than some kernel headers.
constexpr std::uint64_t kAccessTruncate = 1ULL << 14;

std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::error_code(errno, std::generic_category()).message();
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The tree must be an existing directory. The kernel ties the rule to the directory itself, so the
// descriptor can close on return.
std::expected<void, std::string> allow(int ruleset, const std::filesystem::path& tree,
                                       std::uint64_t access) {
  Descriptor dir(::open(tree.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0)
    return std::unexpected(errno_text(tree.c_str()));
  landlock_path_beneath_attr rule{};
  rule.allowed_access = access;
  rule.parent_fd = dir.get();
  if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0)
    return std::unexpected(errno_text("landlock_add_rule"));
  return {};
}

}  // namespace

std::expected<Confinement, std::string> confine_writes(
    const std::vector<std::filesystem::path>& writable, const std::filesystem::path& devices) {
  // A kernel without Landlock returns -1 here, which the check below also reports as unsupported.
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  // Before version 2 every rename between two directories is refused, the allowed ones too.
  if (abi < 2)
    return Confinement::unsupported;
  // Rights listed here are denied unless a rule grants them; reading and executing are not listed,
  // so they stay unrestricted.
  std::uint64_t changes =
      LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM | LANDLOCK_ACCESS_FS_REFER;
  std::uint64_t open_for_writing = LANDLOCK_ACCESS_FS_WRITE_FILE;
  // A kernel rejects a ruleset naming rights it doesn't know, so with version 2 the truncate bit
  // stays out of both masks.
  if (abi >= 3) {
    changes |= kAccessTruncate;
    open_for_writing |= kAccessTruncate;
  }
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = changes;
  Descriptor ruleset(
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.get() < 0)
    return std::unexpected(errno_text("landlock_create_ruleset"));
  for (const auto& tree : writable) {
    if (auto allowed = allow(ruleset.get(), tree, changes); !allowed)
      return std::unexpected(allowed.error());
  }
  // Existing files under this tree can be written, but entries can't be created, removed or
  // renamed.
  if (auto allowed = allow(ruleset.get(), devices, open_for_writing); !allowed)
    return std::unexpected(allowed.error());
  // Without CAP_SYS_ADMIN, the kernel refuses to enforce a ruleset unless this flag is already
  // set.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return std::unexpected(errno_text("prctl"));
  // This can't be undone, and later child processes inherit it.
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0)
    return std::unexpected(errno_text("landlock_restrict_self"));
  return Confinement::confined;
}

}  // namespace quorla::fuzz
