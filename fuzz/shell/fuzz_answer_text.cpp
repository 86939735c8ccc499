// What an answer becomes on its way to the page: the ASCII pass and the split into parts. The
// ASCII text is pure ASCII, and for valid UTF-8 a JSON reader gets exactly the same value back;
// a list split into slices is valid JSON in every slice, the parts hold every slice once, each
// text left out of a slice names a text member of one of its records that holds 0, and the
// slices joined, those texts put back, are the same list.
// Nothing else is ever split.
//
// Input: byte 0 sets the slice size (1 + byte 0 bytes, parts twice that) and the length from which
// texts are left out (2 + byte 0 % 16); the rest is the envelope text, or with bit 0 of byte 1
// set, the items of {"ok":[...]} around it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_ascii.h"
#include "base/utf8.h"
#include "platform/shell/answer_parts.h"

namespace {

[[noreturn]] void fail(const char* why, std::string_view text) {
  std::fprintf(stderr, "fuzz_answer_text: %s\n%.*s\n", why, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// The parser reads a NUL byte as the end of the input; no answer holds one.
nlohmann::json parse_whole(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using nlohmann::json;
  using namespace quorla;
  if (size < 2)
    return 0;
  const std::size_t part_bytes = 1 + data[0];
  const std::size_t deferred_bytes = 2 + data[0] % 16;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text =
      (data[1] & 1) ? "{\"ok\":[" + std::string(rest.substr(1)) + "]}" : std::string(rest);

  const std::string ascii = base::ascii_json(text);
  if (!base::is_ascii(ascii))
    fail("the ASCII pass left a byte beyond ASCII", text);
  const json original = parse_whole(text);
  if (base::is_valid_utf8(text) && !original.is_discarded() && parse_whole(ascii) != original) {
    fail("the ASCII text reads back differently", text);
  }

  const auto spans = shell::split_answer(ascii, 0, part_bytes, deferred_bytes);
  if (spans.empty())
    return 0;
  const json value = parse_whole(ascii);
  // Only a list answer is split; a text that is not JSON may be, but never one of another shape.
  if (!value.is_discarded() &&
      !(value.is_object() && value.size() == 1 && value.contains("ok") && value["ok"].is_array())) {
    fail("split an answer that is not a list", text);
  }
  shell::AnswerParts parts;
  // Parts of at least two slices' worth, so that some hold more than one slice.
  const json handle = json::parse(parts.keep(ascii, spans, 2 * part_bytes))["parts"];
  json joined = json::array();
  bool whole = true;
  std::size_t slices = 0;
  for (std::size_t i = 0; i < handle[1].get<std::size_t>(); ++i) {
    auto part = parts.take({handle[0].get<std::uint64_t>(), i});
    if (!part || part->empty())
      fail("a part could not be taken", text);
    const std::vector<std::string>& texts = *part;
    for (std::size_t at = 0; at < texts.size();) {
      ++slices;
      json items = parse_whole(texts[at]);
      const json names = at + 1 < texts.size() ? parse_whole(texts[at + 1]) : json();
      // The names are texts of the envelope's: those of a text that is not JSON may be none.
      if (value.is_discarded() && !names.is_array())
        return 0;
      if (!names.is_array() || at + 2 + names.size() > texts.size())
        fail("a slice without the names of its texts left out", texts[at]);
      for (std::size_t k = 0; k < names.size(); ++k) {
        const json& pair = names[k];
        const std::string& left_out = texts[at + 2 + k];
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_unsigned() ||
            !pair[1].is_string() || left_out.size() < deferred_bytes) {
          fail("a text left out is named wrongly", left_out);
        }
        const json member = parse_whole(left_out);
        if (!value.is_discarded()) {
          json* record = items.is_array() && pair[0].get<std::size_t>() < items.size()
                             ? &items[pair[0].get<std::size_t>()]
                             : nullptr;
          const std::string name = pair[1].get<std::string>();
          if (record == nullptr || !record->is_object() || !record->contains(name) ||
              (*record)[name] != 0 || !member.is_string()) {
            fail("a text left out does not stand in its place", left_out);
          }
          (*record)[name] = member;
        }
      }
      at += 2 + names.size();
      whole = whole && items.is_array();
      if (!value.is_discarded() && !items.is_array())
        fail("a slice of a valid list is not a list", texts[at - 2 - names.size()]);
      if (items.is_array())
        joined.insert(joined.end(), items.begin(), items.end());
    }
  }
  if (slices != spans.size())
    fail("the parts do not hold every slice once", text);
  if (parts.pending() != 0)
    fail("an answer was kept after its last part", text);
  if (!value.is_discarded() && (!whole || joined != value["ok"]))
    fail("the parts joined are not the list", text);
  return 0;
}
