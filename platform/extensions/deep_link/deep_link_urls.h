// The links of the application's own URL schemes among a launch's arguments, and the current
// list of them. Free of the shell so that it can be tested alone.
#pragma once

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorla::ext::deep_link {

// The schemes of the settings {"desktop": {"schemes": [...]}}; null settings mean none. A value
// of another shape is an error, which stops start-up.
std::expected<std::vector<std::string>, std::string> deep_link_schemes(
    const nlohmann::json& settings);

// The arguments that are URLs of one of `schemes` (compared without regard to case, as URL
// schemes are), in their order. A URL needs something after "scheme:" and may not hold control
// characters or blanks; anything else (options, paths, other schemes) is skipped.
std::vector<std::string> filter_deep_links(const std::vector<std::string>& args,
                                           const std::vector<std::string>& schemes);

// The current links: the last non-empty list that arrived. Any thread.
class DeepLinks {
 public:
  explicit DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}
  // The links among `args`; when there are any they become the current list.
  std::vector<std::string> accept(const std::vector<std::string>& args);
  std::optional<std::vector<std::string>> current() const;

 private:
  const std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace quorla::ext::deep_link
