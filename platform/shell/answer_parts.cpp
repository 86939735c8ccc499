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

// The runs of the items of the array whose '[' is at `first` and whose ']' is at `last`, with the
// text members of its items' objects of at least `deferred_bytes`.
std::vector<PartSpan> split_items(std::string_view text, std::size_t first, std::size_t last,
                                  std::size_t slice_bytes, std::size_t deferred_bytes) {
  std::vector<PartSpan> spans;
  PartSpan run{first + 1, 0};
  std::size_t item = 0;           // the item's index in its run
  std::size_t item_deferred = 0;  // where the item's deferred texts start in the run's
  int depth = 0;
  bool in_object = false;  // the item being read is an object
  bool is_value = false;   // at the item's own level, the next text is a member's value
  std::string_view name;
  for (std::size_t i = first + 1; i < last;) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = skip_string(text, i);
      if (depth == 1 && in_object) {
        if (!is_value) {
          name = text.substr(i, end - i);
          // A name given twice: the page's parse keeps the last value, and so must this. A name
          // with an escape may equal another written differently.
          const bool escaped = name.find('\\') != std::string_view::npos;
          for (std::size_t k = item_deferred; k < run.deferred.size();) {
            const DeferredText& earlier = run.deferred[k];
            if (escaped ||
                text.substr(earlier.name_begin, earlier.name_end - earlier.name_begin) == name) {
              run.deferred.erase(run.deferred.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
              ++k;
            }
          }
        } else if (!name.empty() && end - i >= deferred_bytes &&
                   name.find('\\') == std::string_view::npos) {
          const auto name_begin = static_cast<std::size_t>(name.data() - text.data());
          run.deferred.push_back({item, name_begin, name_begin + name.size(), i, end});
        }
        if (is_value)
          name = {};  // one value per name
      }
      i = end;
      continue;
    }
    if (c == '[' || c == '{') {
      if (++depth == 1) {
        in_object = c == '{';
        name = {};
      }
      is_value = false;
    } else if (c == ']' || c == '}') {
      // Below the list's own level: the list closed early and something else follows it.
      if (--depth < 0)
        return {};
    } else if (c == ':' && depth == 1) {
      is_value = true;
    } else if (c == ',' && depth == 1) {
      is_value = false;
      name = {};
    } else if (c == ',' && depth == 0) {
      if (i - run.begin >= slice_bytes) {
        run.end = i;
        spans.push_back(std::move(run));
        run = PartSpan{i + 1, 0};
        item = 0;
      } else {
        ++item;
      }
      item_deferred = run.deferred.size();
    }
    ++i;
  }
  // The writer's own text is well formed; anything else goes whole rather than in broken parts.
  if (depth != 0 || spans.empty())
    return {};
  run.end = last;
  spans.push_back(std::move(run));
  return spans;
}

}  // namespace

std::vector<PartSpan> split_answer(std::string_view envelope, std::size_t min_bytes,
                                   std::size_t slice_bytes, std::size_t deferred_bytes) {
  if (envelope.size() < min_bytes || !envelope.starts_with(kOkArrayStart) ||
      !envelope.ends_with(kOkArrayEnd)) {
    return {};
  }
  return split_items(envelope, kOkArrayStart.size() - 1, envelope.size() - kOkArrayEnd.size(),
                     slice_bytes, deferred_bytes);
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
                              std::size_t part_bytes, Taken* taken) {
  return keep_text(std::make_shared<const std::string>(std::move(envelope)),
                   std::make_shared<const std::vector<PartSpan>>(std::move(slices)), part_bytes,
                   taken);
}

std::optional<std::string> AnswerParts::keep_list(std::shared_ptr<const std::string> list,
                                                  std::size_t min_bytes, std::size_t slice_bytes,
                                                  std::size_t part_bytes,
                                                  std::size_t deferred_bytes, Taken* taken) {
  const std::size_t framing = kOkArrayStart.size() - 1 + kOkArrayEnd.size() - 1;
  const std::string_view text(*list);
  if (text.size() + framing < min_bytes || !text.starts_with('[') || !text.ends_with(']'))
    return std::nullopt;
  // The same list again (the vault's kept text while nothing changes): its slices are known.
  if (last_split_.list.lock() != list || last_split_.slice_bytes != slice_bytes ||
      last_split_.deferred_bytes != deferred_bytes) {
    last_split_ = {list, slice_bytes, deferred_bytes,
                   std::make_shared<const std::vector<PartSpan>>(
                       base::is_ascii(text)
                           ? split_items(text, 0, text.size() - 1, slice_bytes, deferred_bytes)
                           : std::vector<PartSpan>())};
  }
  if (last_split_.slices->empty())
    return std::nullopt;
  return keep_text(std::move(list), last_split_.slices, part_bytes, taken);
}

std::string AnswerParts::keep_text(std::shared_ptr<const std::string> text, Slices slices,
                                   std::size_t part_bytes, Taken* taken) {
  const std::uint64_t id = next_id_++;
  std::vector<std::size_t> firsts;
  std::size_t bytes = part_bytes;  // the first slice opens a part
  for (std::size_t i = 0; i < slices->size(); ++i) {
    if (bytes >= part_bytes) {
      firsts.push_back(i);
      bytes = 0;
    }
    bytes += (*slices)[i].end - (*slices)[i].begin;
  }
  const std::size_t count = firsts.size();
  firsts.push_back(slices->size());
  answers_.emplace(
      id, Kept{std::move(text), std::move(slices), std::move(firsts), std::vector<bool>(count),
               count, taken != nullptr ? std::move(*taken) : Taken()});
  return "{\"parts\":[" + std::to_string(id) + "," + std::to_string(count) + "]}";
}

std::optional<std::vector<std::string>> AnswerParts::take(const PartRequest& request,
                                                          Taken* finished) {
  auto found = answers_.find(request.id);
  if (found == answers_.end())
    return std::nullopt;
  Kept& kept = found->second;
  if (request.index >= kept.taken.size() || kept.taken[request.index])
    return std::nullopt;
  const std::string_view text(*kept.text);
  std::vector<std::string> part;
  for (std::size_t i = kept.firsts[request.index]; i < kept.firsts[request.index + 1]; ++i) {
    const PartSpan& span = (*kept.slices)[i];
    std::string& items = part.emplace_back();
    items.reserve(span.end - span.begin + 2);
    items += '[';
    std::size_t from = span.begin;
    for (const DeferredText& deferred : span.deferred) {
      items.append(text.substr(from, deferred.value_begin - from));
      items += '0';
      from = deferred.value_end;
    }
    items.append(text.substr(from, span.end - from));
    items += ']';
    std::string& names = part.emplace_back("[");
    for (const DeferredText& deferred : span.deferred) {
      if (names.size() > 1)
        names += ',';
      names += '[';
      names += std::to_string(deferred.item);
      names += ',';
      names.append(text.substr(deferred.name_begin, deferred.name_end - deferred.name_begin));
      names += ']';
    }
    names += ']';
    for (const DeferredText& deferred : span.deferred)
      part.emplace_back(
          text.substr(deferred.value_begin, deferred.value_end - deferred.value_begin));
  }
  kept.taken[request.index] = true;
  if (--kept.left == 0) {
    if (finished != nullptr)
      *finished = std::move(kept.all_taken);
    answers_.erase(found);
  }
  return part;
}

}  // namespace quorla::shell
