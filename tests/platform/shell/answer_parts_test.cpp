#include "platform/shell/answer_parts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <utility>

namespace quorla::shell {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The parts' texts as the page takes them in, joined into one array: each slice's items, with
// each deferred text put back under its name in place of the 0 that stands for it.
ordered_json joined(AnswerParts& parts, const std::string& first) {
  const json handle = json::parse(first).at("parts");
  ordered_json items = ordered_json::array();
  for (std::size_t i = 0; i < handle[1].get<std::size_t>(); ++i) {
    auto part = parts.take({handle[0].get<std::uint64_t>(), i});
    EXPECT_TRUE(part) << i;
    if (!part)
      break;
    const std::vector<std::string>& texts = *part;
    EXPECT_FALSE(texts.empty()) << i;
    for (std::size_t at = 0; at < texts.size();) {
      ordered_json slice = ordered_json::parse(texts[at]);
      const json names = json::parse(texts.at(at + 1));
      for (std::size_t k = 0; k < names.size(); ++k) {
        auto& member = slice.at(names[k][0].get<std::size_t>()).at(names[k][1].get<std::string>());
        EXPECT_EQ(member, 0);
        member = ordered_json::parse(texts.at(at + 2 + k));
      }
      at += 2 + names.size();
      for (auto& item : slice)
        items.push_back(std::move(item));
    }
  }
  return items;
}

TEST(AnswerParts, LargeListsSplitBetweenItemsOnlyAndJoinIntoTheSameList) {
  // Items whose texts hold what a naive split would cut at: commas, brackets, braces, quotes
  // after backslashes, and nested arrays and objects.
  ordered_json list = ordered_json::array();
  for (int i = 0; i < 400; ++i) {
    list.push_back({{"id", "t" + std::to_string(i)},
                    {"title", "a, b] c} {d [e \\\" f\\\\"},
                    {"tags", {"x,y", "]"}},
                    {"nested", {{"k", json::array({1, json::object({{"q", "],"}})})}}},
                    {"done", i % 3 == 0}});
  }
  const std::string envelope = "{\"ok\":" + list.dump() + "}";
  for (std::size_t slice_bytes : {std::size_t{1}, std::size_t{500}, std::size_t{4000}}) {
    for (std::size_t part_bytes : {std::size_t{0}, std::size_t{3000}, envelope.size()}) {
      SCOPED_TRACE(testing::Message() << slice_bytes << " " << part_bytes);
      auto spans = split_answer(envelope, 0, slice_bytes);
      ASSERT_GT(spans.size(), 1u);
      for (const PartSpan& span : spans)
        EXPECT_GE(span.end - span.begin, std::min<std::size_t>(slice_bytes, 100));
      AnswerParts parts;
      EXPECT_EQ(joined(parts, parts.keep(envelope, spans, part_bytes)), list);
      EXPECT_EQ(parts.pending(), 0u);  // let go once every part was taken
    }
  }
  EXPECT_EQ(split_answer(envelope, 0, 1).size(), list.size());
}

TEST(AnswerParts, EverythingElseGoesWhole) {
  const std::string big(5000, 'x');
  const std::string cases[] = {
      "{\"ok\":[\"" + big + "\"]}",                          // one item
      "{\"ok\":\"" + big + "\"}",                            // not a list
      "{\"ok\":{\"a\":[\"" + big + "\",\"" + big + "\"]}}",  // a list inside an object
      "{\"err\":[\"" + big + "\",\"" + big + "\"]}",         // an error
      "{\"ok\":[\"" + big + "\",\"" + big + "\"",            // cut short
      "{\"ok\":[[\"" + big + "\",\"" + big + "\"]}",         // unbalanced
      // Two lists that only look like one from their ends: a key after the first list.
      "{\"ok\":[],\"ok\":[\"" + big + "\",\"" + big + "\"]}",
      "{\"ok\":[\"" + big + "\"],\"x\":[\"" + big + "\"]}",
  };
  for (const std::string& envelope : cases)
    EXPECT_TRUE(split_answer(envelope, 0, 100).empty()) << envelope.substr(0, 12);
  // Below the size worth parting, even a long list goes whole.
  const std::string list = "{\"ok\":[\"" + big + "\",\"" + big + "\"]}";
  EXPECT_EQ(split_answer(list, 0, 100).size(), 2u);
  EXPECT_TRUE(split_answer(list, list.size() + 1, 100).empty());
}

TEST(AnswerParts, SlicesAreGroupedIntoPartsOfAtLeastThePartSize) {
  // Slices of one item, 5 bytes each; parts of at least 10 bytes.
  const std::string envelope = R"({"ok":["aaa","bbb","ccc","ddd","eee"]})";
  const auto slices = split_answer(envelope, 0, 1);
  ASSERT_EQ(slices.size(), 5u);
  AnswerParts parts;
  EXPECT_EQ(parts.keep(envelope, slices, 10), R"({"parts":[1,3]})");
  using Texts = std::vector<std::string>;
  EXPECT_EQ(parts.take({1, 0}), (Texts{R"(["aaa"])", "[]", R"(["bbb"])", "[]"}));
  EXPECT_EQ(parts.take({1, 1}), (Texts{R"(["ccc"])", "[]", R"(["ddd"])", "[]"}));
  EXPECT_EQ(parts.take({1, 2}), (Texts{R"(["eee"])", "[]"}));
  EXPECT_EQ(parts.pending(), 0u);
  // The answers of a large list: parts of about kAnswerPartBytes, slices of kAnswerSliceBytes.
  std::string big = R"({"ok":[)";
  for (int i = 0; i < 9000; ++i)
    big += (i ? ",\"" : "\"") + std::string(1000, 'x') + "\"";
  big += "]}";
  const auto big_slices = split_answer(big);
  EXPECT_EQ(big_slices.size(), big.size() / (kAnswerSliceBytes + 1002) + 1);
  const json handle = json::parse(parts.keep(big, big_slices)).at("parts");
  const std::size_t per_part = kAnswerPartBytes / kAnswerSliceBytes;
  EXPECT_EQ(handle[1], big.size() / (per_part * (kAnswerSliceBytes + 1002)) + 1);
  EXPECT_EQ(parts.take({handle[0].get<std::uint64_t>(), 0})->size(), 2 * per_part);
}

TEST(AnswerParts, ASharedListIsKeptAsItsEnvelopeWouldBe) {
  const auto list_of = [](const std::string& title) {
    ordered_json list = ordered_json::array();
    for (int i = 0; i < 300; ++i)
      list.push_back({{"id", i}, {"title", title}, {"tags", {"a,b", "]"}}});
    return std::make_shared<const std::string>(list.dump());
  };
  const auto first = list_of("one, \\\" [two]");
  const auto second = list_of("three");
  AnswerParts parts;
  // Each list as its envelope's parts give it, the first list again after the second (the split
  // kept for another list must not serve).
  const std::shared_ptr<const std::string> order[] = {first, second, first};
  for (const auto& list : order) {
    const ordered_json expected = ordered_json::parse(*list);
    auto handle = parts.keep_list(list, 0, 500, 2000);
    ASSERT_TRUE(handle);
    AnswerParts whole;
    const std::string envelope = "{\"ok\":" + *list + "}";
    EXPECT_EQ(json::parse(*handle)["parts"][1],
              json::parse(whole.keep(envelope, split_answer(envelope, 0, 500), 2000))["parts"][1]);
    EXPECT_EQ(joined(parts, *handle), expected);
  }
  // A list nothing else holds any more.
  auto handle = parts.keep_list(list_of("four"), 0, 500, 2000);
  ASSERT_TRUE(handle);
  EXPECT_EQ(joined(parts, *handle), ordered_json::parse(*list_of("four")));
  EXPECT_EQ(parts.pending(), 0u);

  // What goes whole instead: a list below the size worth parting, one item, a text beyond ASCII
  // (the page is sent ASCII only), a value that is not a list.
  const std::string big(2000, 'x');
  for (const std::string& text :
       {std::string(R"(["a","b"])"), "[\"" + big + "\"]", "[\"" + big + "\",\"\\u00e9\"]",
        "[\"" + big + "\",\"\xC3\xA9\"]", "{\"a\":[\"" + big + "\",\"" + big + "\"]}"}) {
    const std::size_t min_bytes = text.size() < 100 ? 100 : 0;
    const bool parted = text.find("\\u00e9") != std::string::npos;
    EXPECT_EQ(
        parts.keep_list(std::make_shared<const std::string>(text), min_bytes, 100).has_value(),
        parted)
        << text.substr(0, 8);
  }
  parts.clear();
}

TEST(AnswerParts, LongTextMembersOfItemsGoBesideTheirSlice) {
  const std::string long_text = "line \"one\"\n\\ \u00e9 " + std::string(60, 'x');
  const std::string long_json = ordered_json(long_text).dump(-1, ' ', true);
  ordered_json list = ordered_json::array();
  for (int i = 0; i < 12; ++i) {
    list.push_back({{"id", "t" + std::to_string(i)},
                    {"body", i % 3 == 0 ? std::string("short") : long_text + std::to_string(i)},
                    {"nested", {{"deep", long_text}}},  // deeper than the item's own level
                    {"tags", {long_text}},
                    {std::string(60, 'n'), "a long name, a short value"},
                    {"last", long_text}});
  }
  // In ASCII, as answers reach the page, and with items no JSON library writes: a name given
  // twice keeps its last value, deferred or not (items 12 and 13); a name with an escape, which
  // may equal another written differently, ends the deferral of the names before it (item 14).
  std::string ascii = list.dump(-1, ' ', true);
  ascii.pop_back();
  ascii += ",{\"twice\":" + long_json + ",\"twice\":\"x\"}";
  ascii += ",{\"twice\":\"x\",\"twice\":" + long_json + "}";
  ascii += ",{\"body\":" + long_json + ",\"b\\u006fdy\":\"x\"}";
  ascii += "," + long_json;          // an item that is a text
  ascii += ",[" + long_json + "]]";  // an item that is an array
  const ordered_json expected_list = ordered_json::parse(ascii);
  const std::string envelope = "{\"ok\":" + ascii + "}";
  constexpr std::size_t kDeferred = 40;
  const auto spans = split_answer(envelope, 0, 700, kDeferred);
  ASSERT_GT(spans.size(), 2u);
  // Which members went beside their slices, by the item's index in the whole list.
  std::vector<std::pair<std::size_t, std::string>> deferred;
  std::size_t first_item = 0;
  for (const PartSpan& span : spans) {
    for (const DeferredText& text : span.deferred) {
      deferred.emplace_back(
          first_item + text.item,
          json::parse(envelope.substr(text.name_begin, text.name_end - text.name_begin)));
      EXPECT_EQ(json::parse(envelope.substr(text.value_begin, text.value_end - text.value_begin)),
                expected_list[first_item + text.item][deferred.back().second]);
    }
    first_item +=
        ordered_json::parse("[" + envelope.substr(span.begin, span.end - span.begin) + "]").size();
  }
  std::vector<std::pair<std::size_t, std::string>> expected;
  for (std::size_t i = 0; i < 12; ++i) {
    if (i % 3 != 0)
      expected.emplace_back(i, "body");
    expected.emplace_back(i, "last");
  }
  expected.emplace_back(13, "twice");
  EXPECT_EQ(deferred, expected);
  // The page's way back gives the same list, its members in their order.
  for (std::size_t part_bytes : {std::size_t{0}, std::size_t{2000}}) {
    AnswerParts parts;
    EXPECT_EQ(joined(parts, parts.keep(envelope, spans, part_bytes)).dump(), expected_list.dump());
  }
  // A shared list defers the same members, and splits again for another size.
  AnswerParts parts;
  const auto shared = std::make_shared<const std::string>(ascii);
  for (std::size_t bytes : {kDeferred, std::size_t{10000}, kDeferred}) {
    auto handle = parts.keep_list(shared, 0, 700, 2000, bytes);
    ASSERT_TRUE(handle);
    const json first = json::parse(*handle).at("parts");
    auto part = parts.take({first[0].get<std::uint64_t>(), 0});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->at(1) == "[]", bytes != kDeferred) << bytes;
    parts.clear();
  }
}

TEST(AnswerParts, PartsAreTakenOnceAndClearedWithTheDocument) {
  const std::string envelope = R"({"ok":[1,2,3]})";
  AnswerParts parts;
  const std::string first = parts.keep(envelope, split_answer(envelope, 0, 1), 0);
  EXPECT_EQ(first, R"({"parts":[1,3]})");
  EXPECT_EQ(parts.take({1, 1}), (std::vector<std::string>{"[2]", "[]"}));
  EXPECT_FALSE(parts.take({1, 1}));  // already taken
  EXPECT_FALSE(parts.take({1, 3}));  // past the end
  EXPECT_FALSE(parts.take({2, 0}));  // no such answer
  EXPECT_EQ(parts.pending(), 1u);
  EXPECT_EQ(parts.keep(envelope, split_answer(envelope, 0, 1), 0), R"({"parts":[2,3]})");
  parts.clear();
  EXPECT_EQ(parts.pending(), 0u);
  EXPECT_FALSE(parts.take({1, 0}));
}

TEST(AnswerParts, WhatWaitsForAnAnswerIsHandedOverWithItsLastPart) {
  const std::string envelope = R"({"ok":[1,2,3]})";
  const auto list = std::make_shared<const std::string>(R"(["a","b"])");
  AnswerParts parts;
  int runs = 0;
  AnswerParts::Taken kept = [&] { ++runs; };
  AnswerParts::Taken listed = [&] { runs += 10; };
  AnswerParts::Taken cleared = [&] { runs += 100; };
  AnswerParts::Taken whole = [&] { runs += 1000; };
  ASSERT_EQ(parts.keep(envelope, split_answer(envelope, 0, 1), 0, &kept), R"({"parts":[1,3]})");
  ASSERT_EQ(parts.keep_list(list, 0, 1, 0, kDeferredTextBytes, &listed), R"({"parts":[2,2]})");
  // A list that goes whole leaves it with the caller.
  EXPECT_FALSE(parts.keep_list(list, 1000, 1, 0, kDeferredTextBytes, &whole));
  EXPECT_TRUE(whole);
  parts.keep(envelope, split_answer(envelope, 0, 1), 0, &cleared);
  EXPECT_FALSE(kept || listed || cleared);  // moved into the kept answers
  AnswerParts::Taken finished;
  for (std::size_t index : {2u, 0u}) {
    ASSERT_TRUE(parts.take({1, index}, &finished));
    EXPECT_FALSE(finished) << index;
  }
  EXPECT_FALSE(parts.take({1, 0}, &finished));  // taken again: nothing
  EXPECT_FALSE(finished);
  ASSERT_TRUE(parts.take({1, 1}, &finished));
  ASSERT_TRUE(finished);
  std::exchange(finished, nullptr)();
  ASSERT_TRUE(parts.take({2, 1}, &finished));
  EXPECT_FALSE(finished);
  ASSERT_TRUE(parts.take({2, 0}));  // no place to hand it over: it goes with the answer
  parts.clear();
  EXPECT_EQ(runs, 1);
}

TEST(AnswerParts, PartRequestsAreReadStrictly) {
  auto request = parse_part_request(R"({"part":[12,3]})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, 12u);
  EXPECT_EQ(request->index, 3u);
  for (const char* text :
       {R"({"part":[1]})", R"({"part":[-1,0]})", R"({"part":[1,0.5]})", R"({"part":"1,0"})",
        R"({"part":[1,0],"cmd":"x"})", R"({"part":[1,0])", R"({"cmd":"list_tasks","page":"p"})"}) {
    EXPECT_FALSE(parse_part_request(text)) << text;
  }
}

}  // namespace
}  // namespace quorla::shell
