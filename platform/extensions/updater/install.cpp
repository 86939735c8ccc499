/*
 * Recognises an executable by its first bytes and swaps the program file for new content. The
 * writing and renaming are done by base::replace_file_through_unique; the code here picks the
 * temporary name and the mode, and turns the failed step into a readable error.
 */
#include "platform/extensions/updater/install.h"

#include <cstring>
#include <string>

#include "base/errno_text.h"
#include "base/files.h"

namespace quorla::ext::updater {
namespace {

std::string failure_text(const char* what, int error) {
  return std::string(what) + ": " + base::errno_text(error);
}

// The last two steps share the general text after the switch, which also gives any other value a
// return.
const char* what_failed(base::ReplaceFailure::Step step) {
  using Step = base::ReplaceFailure::Step;
  switch (step) {
    case Step::open:
      return "Could not create the update file";
    case Step::attributes:
      return "Could not make the update executable";
    case Step::write:
      return "Could not write the update file";
    case Step::sync:
      return "Could not flush the update file";
    case Step::close:
      return "Could not close the update file";
    case Step::rename:
    case Step::sync_directory:
      break;
  }
  return "Could not replace the executable";
}

}  // namespace

// The size is tested first, so a short or empty span is never read past its end.
bool looks_like_executable(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kElf[] = {0x7f, 'E', 'L', 'F'};
  return bytes.size() >= sizeof kElf && std::memcmp(bytes.data(), kElf, sizeof kElf) == 0;
}

std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> bytes) {
  // The temporary file goes in the target's own directory because a rename cannot cross file
  // systems.
  std::filesystem::path directory = target.parent_path();
  // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict) on "." + string.
  std::string name(".");
  name += target.filename().string();
  name += ".update-XXXXXX";
  // For a target /opt/q/app this gives /opt/q/.app.update-XXXXXX.
  auto temporary = directory / name;
  // A view of the caller's bytes, so the package is not copied again.
  std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto replaced = base::replace_file_through_unique(
      target, temporary, content, base::ReplaceOptions{base::NewFileMode::private_file, 0755});
  // Once renamed the new program is in place: a directory that cannot be flushed changes nothing.
  if (!replaced && replaced.error().stage != base::ReplaceFailure::Stage::sync_directory) {
    return std::unexpected(
        failure_text(what_failed(replaced.error().step), replaced.error().error));
  }
  return {};
}

}  // namespace quorla::ext::updater
