#include "platform/shell/answer_parts.h"

#include "base/json_ascii.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace quorla::shell {

namespace {

constexpr std::string_view kOkArrayStart = "{\"ok\":[";
constexpr std::string_view kOkArrayEnd = "]}";

// The offset just past the string whose opening quote is at `at`.
std::size_t skip_string(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  for (;;) {
    const void* quote = std::memchr(text.data() + i, '"', text.size() - i);
    if (quote == nullptr)
      return text.size();
    const std::size_t end = static_cast<const char*>(quote) - text.data();
    // A quote after an odd run of backslashes is part of the text.
    std::size_t backslashes = 0;
    while (end - backslashes > at + 1 && text[end - backslashes - 1] == '\\')
      ++backslashes;
    i = end + 1;
    if (backslashes % 2 == 0)
      return i;
  }
}

}  // namespace

namespace {

// The runs of the items of the array whose '[' is at `first` and whose ']' is at `last`.
std::vector<PartSpan> split_items(std::string_view text, std::size_t first, std::size_t last,
                                  std::size_t slice_bytes) {
  std::vector<PartSpan> spans;
  std::size_t begin = first + 1;
  int depth = 0;
  for (std::size_t i = first + 1; i < last;) {
    const char c = text[i];
    if (c == '"') {
      i = skip_string(text, i);
      continue;
    }
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // Below the list's own level: the list closed early and something else follows it.
      if (--depth < 0)
        return {};
    } else if (c == ',' && depth == 0 && i - begin >= slice_bytes) {
      spans.push_back({begin, i});
      begin = i + 1;
    }
    ++i;
  }
  // The writer's own text is well formed; anything else goes whole rather than in broken parts.
  if (depth != 0 || spans.empty())
    return {};
  spans.push_back({begin, last});
  return spans;
}

}  // namespace

std::vector<PartSpan> split_answer(std::string_view envelope, std::size_t min_bytes,
                                   std::size_t slice_bytes) {
  if (envelope.size() < min_bytes || !envelope.starts_with(kOkArrayStart) ||
      !envelope.ends_with(kOkArrayEnd)) {
    return {};
  }
  return split_items(envelope, kOkArrayStart.size() - 1, envelope.size() - kOkArrayEnd.size(),
                     slice_bytes);
}

std::optional<PartRequest> parse_part_request(std::string_view text) {
  if (text.size() > 64 || !text.starts_with("{\"part\":"))
    return std::nullopt;
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object() || value.size() != 1)
    return std::nullopt;
  const auto& part = value["part"];
  if (!part.is_array() || part.size() != 2 || !part[0].is_number_unsigned() ||
      !part[1].is_number_unsigned()) {
    return std::nullopt;
  }
  return PartRequest{part[0].get<std::uint64_t>(), part[1].get<std::size_t>()};
}

std::string AnswerParts::keep(std::string envelope, std::vector<PartSpan> slices,
                              std::size_t part_bytes) {
  return keep_text(std::make_shared<const std::string>(std::move(envelope)), std::move(slices),
                   part_bytes);
}

std::optional<std::string> AnswerParts::keep_list(std::shared_ptr<const std::string> list,
                                                  std::size_t min_bytes, std::size_t slice_bytes,
                                                  std::size_t part_bytes) {
  const std::size_t framing = kOkArrayStart.size() - 1 + kOkArrayEnd.size() - 1;
  const std::string_view text(*list);
  if (text.size() + framing < min_bytes || !text.starts_with('[') || !text.ends_with(']'))
    return std::nullopt;
  // The same list again (the vault's kept text while nothing changes): its slices are known.
  if (last_split_.list.lock() != list || last_split_.slice_bytes != slice_bytes) {
    last_split_ = {list, slice_bytes,
                   base::is_ascii(text) ? split_items(text, 0, text.size() - 1, slice_bytes)
                                        : std::vector<PartSpan>()};
  }
  if (last_split_.slices.empty())
    return std::nullopt;
  return keep_text(std::move(list), last_split_.slices, part_bytes);
}

std::string AnswerParts::keep_text(std::shared_ptr<const std::string> text,
                                   std::vector<PartSpan> slices, std::size_t part_bytes) {
  const std::uint64_t id = next_id_++;
  std::vector<std::size_t> firsts;
  std::size_t bytes = part_bytes;  // the first slice opens a part
  for (std::size_t i = 0; i < slices.size(); ++i) {
    if (bytes >= part_bytes) {
      firsts.push_back(i);
      bytes = 0;
    }
    bytes += slices[i].end - slices[i].begin;
  }
  const std::size_t count = firsts.size();
  firsts.push_back(slices.size());
  answers_.emplace(id, Kept{std::move(text), std::move(slices), std::move(firsts),
                            std::vector<bool>(count), count});
  return "{\"parts\":[" + std::to_string(id) + "," + std::to_string(count) + "]}";
}

std::optional<std::vector<std::string>> AnswerParts::take(const PartRequest& request) {
  auto found = answers_.find(request.id);
  if (found == answers_.end())
    return std::nullopt;
  Kept& kept = found->second;
  if (request.index >= kept.taken.size() || kept.taken[request.index])
    return std::nullopt;
  std::vector<std::string> part;
  for (std::size_t i = kept.firsts[request.index]; i < kept.firsts[request.index + 1]; ++i) {
    const PartSpan span = kept.slices[i];
    std::string& text = part.emplace_back();
    text.reserve(span.end - span.begin + 2);
    text += '[';
    text.append(*kept.text, span.begin, span.end - span.begin);
    text += ']';
  }
  kept.taken[request.index] = true;
  if (--kept.left == 0)
    answers_.erase(found);
  return part;
}

}  // namespace quorla::shell
