// Large answers in parts. WebKit moves one large answer through several fresh buffers, each
// paged in anew, so its cost grows faster than its size, and the page can parse nothing until
// the whole has arrived. An answer {"ok":[...]} of at least kPartedAnswerBytes therefore reaches
// the page as {"parts":[id,count]}, and the page asks for each part: the JSON texts of a few
// runs of the array's items (slices), a couple of parts ahead of the one it parses. It parses
// slices in runs of a few milliseconds between turns of its event loop, while the next part is on
// its way, and joins them into the same array: a part is large enough to be worth a message and
// small enough to be built and taken in well within a frame on either side, a slice small
// enough for a run to stay short. The whole answer is written once, so the parts are one
// consistent snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::shell {

inline constexpr std::size_t kPartedAnswerBytes = 4u << 20;
inline constexpr std::size_t kAnswerPartBytes = 512u << 10;
inline constexpr std::size_t kAnswerSliceBytes = 128u << 10;
inline constexpr std::size_t kDeferredTextBytes = 1u << 10;

// A text member of an item that goes beside its slice: where its name's and its value's JSON
// texts (quotes included) lie in the envelope, and which item of the slice it belongs to.
struct DeferredText {
  std::size_t item = 0;
  std::size_t name_begin = 0;
  std::size_t name_end = 0;
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
};

// Where a run of items lies in the envelope text: [begin, end), without the commas between runs,
// and its items' deferred texts in the order they come.
struct PartSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<DeferredText> deferred = {};
};

// The runs of about `slice_bytes` each (never splitting an item) of an envelope {"ok":[...]} of
// at least `min_bytes`, deferring each text member of an item whose JSON text is at least
// `deferred_bytes` long; empty for every other envelope, which goes to the page whole.
std::vector<PartSpan> split_answer(std::string_view envelope,
                                   std::size_t min_bytes = kPartedAnswerBytes,
                                   std::size_t slice_bytes = kAnswerSliceBytes,
                                   std::size_t deferred_bytes = kDeferredTextBytes);

// A page's request for a part: {"part":[id,index]}.
struct PartRequest {
  std::uint64_t id = 0;
  std::size_t index = 0;
};
std::optional<PartRequest> parse_part_request(std::string_view text);

// The parted answers of one view, until the page has taken every part or its document goes.
class AnswerParts {
 public:
  // What runs once the page has taken every part of an answer.
  using Taken = std::function<void()>;

  // Keeps the envelope, its slices grouped into parts of at least `part_bytes` each (the last
  // may be smaller), and gives the first answer to send instead: {"parts":[id,count]}. A
  // `taken` given moves into the kept answer (see take).
  std::string keep(std::string envelope, std::vector<PartSpan> slices,
                   std::size_t part_bytes = kAnswerPartBytes, Taken* taken = nullptr);
  // The same for an answer whose value is `list`, a JSON array's text in ASCII that never
  // changes once written and may come again: kept as it is, without a copy, and split once while
  // it lives. None when it goes whole instead, as split_answer decides for its envelope (and
  // `taken` stays with the caller).
  std::optional<std::string> keep_list(std::shared_ptr<const std::string> list,
                                       std::size_t min_bytes = kPartedAnswerBytes,
                                       std::size_t slice_bytes = kAnswerSliceBytes,
                                       std::size_t part_bytes = kAnswerPartBytes,
                                       std::size_t deferred_bytes = kDeferredTextBytes,
                                       Taken* taken = nullptr);
  // The part's texts, for each of its slices in turn: the JSON text of the slice's array, with
  // 0 in place of each deferred text; the JSON text of an array with an [item, name] pair for
  // each deferred text (the item's index in the slice); then each deferred text's own JSON text,
  // in the pairs' order. An answer is let go once each of its parts was taken; what it was
  // given to run then moves to `finished`, for the caller to run once the last part has gone.
  // Answers cleared first never run theirs.
  std::optional<std::vector<std::string>> take(const PartRequest& request,
                                               Taken* finished = nullptr);
  void clear() { answers_.clear(); }
  std::size_t pending() const { return answers_.size(); }

 private:
  using Slices = std::shared_ptr<const std::vector<PartSpan>>;
  std::string keep_text(std::shared_ptr<const std::string> text, Slices slices,
                        std::size_t part_bytes, Taken* taken);

  struct Kept {
    std::shared_ptr<const std::string> text;
    Slices slices;
    std::vector<std::size_t> firsts;  // each part's first slice, and the slices' count last
    std::vector<bool> taken;
    std::size_t left = 0;
    Taken all_taken;
  };
  std::map<std::uint64_t, Kept> answers_;
  // The list last kept by keep_list and its slices (none when it goes whole).
  struct Split {
    std::weak_ptr<const std::string> list;
    std::size_t slice_bytes = 0;
    std::size_t deferred_bytes = 0;
    Slices slices;
  };
  Split last_split_;
  std::uint64_t next_id_ = 1;
};

}  // namespace quorla::shell
