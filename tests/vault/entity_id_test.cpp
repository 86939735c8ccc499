/*
 * Checks that an entity's id is the XXH64 hash, seed 0, of its path bytes, written as sixteen
 * lower-case hex digits. Two fixed vectors come first; then a set of paths is hashed both by the
 * library-backed function and by a plain reference kept in this test. Ids depend on the path
 * alone, so a change in hashing or formatting would give existing files new ids.
 */
#include "src/vault/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace quorla::vault {
namespace {

// An independent, plain rendering of XXH64 (seed 0) to check the library's use against.
std::uint64_t reference_xxh64(std::string_view data) {
  constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ULL, p2 = 0xC2B2AE3D27D4EB4FULL,
                          p3 = 0x165667B19E3779F9ULL, p4 = 0x85EBCA77C2B2AE63ULL,
                          p5 = 0x27D4EB2F165667C5ULL;
  // Valid for r from 1 to 63; with 0 the right shift would be by 64, which is undefined.
  auto rotl = [](std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
  auto read64 = [&](std::size_t i) {
    std::uint64_t v = 0;
    // Goes from the highest byte down, which reads little-endian on any host. The cast keeps bytes
    // from 0x80 up from being sign-extended into the upper bits.
    for (int b = 7; b >= 0; --b)
      v = (v << 8) | static_cast<unsigned char>(data[i + b]);
    return v;
  };
  auto read32 = [&](std::size_t i) {
    std::uint64_t v = 0;
    for (int b = 3; b >= 0; --b)
      v = (v << 8) | static_cast<unsigned char>(data[i + b]);
    return v;
  };
  auto round = [&](std::uint64_t acc, std::uint64_t input) {
    return rotl(acc + input * p2, 31) * p1;
  };
  auto merge = [&](std::uint64_t acc, std::uint64_t v) { return (acc ^ round(0, v)) * p1 + p4; };
  std::size_t i = 0, n = data.size();
  std::uint64_t h;
  // Four lanes take 8 bytes each from every 32-byte stripe. Shorter input skips them and starts
  // from p5.
  if (n >= 32) {
    std::uint64_t v1 = p1 + p2, v2 = p2, v3 = 0, v4 = 0 - p1;
    for (; i + 32 <= n; i += 32) {
      v1 = round(v1, read64(i));
      v2 = round(v2, read64(i + 8));
      v3 = round(v3, read64(i + 16));
      v4 = round(v4, read64(i + 24));
    }
    h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
    h = merge(merge(merge(merge(h, v1), v2), v3), v4);
  } else {
    h = p5;
  }
  // The total length goes in before the tail. With 47 bytes one stripe leaves 15, taken below as
  // one group of 8, one of 4 and three single bytes.
  h += n;
  for (; i + 8 <= n; i += 8)
    h = rotl(h ^ round(0, read64(i)), 27) * p1 + p4;
  if (i + 4 <= n) {
    h = rotl(h ^ (read32(i) * p1), 23) * p2 + p3;
    i += 4;
  }
  for (; i < n; ++i)
    h = rotl(h ^ (static_cast<unsigned char>(data[i]) * p5), 11) * p1;
  // The final shifts and multiplications spread each input bit over the whole result.
  h ^= h >> 33;
  h *= p2;
  h ^= h >> 29;
  h *= p3;
  h ^= h >> 32;
  return h;
}

TEST(EntityId, PublishedVectors) {
  EXPECT_EQ(entity_id_from_path(""), "ef46db3751d8e999");
  EXPECT_EQ(entity_id_from_path("abc"), "44bc2cf5ad770999");
}

TEST(EntityId, IsXxh64OfThePathBytesAsSixteenLowerHexDigits) {
  // Two paths differ only in a doubled slash and must still get different ids, as the path is
  // hashed without being normalized. The last one contains a NUL and so gives its length.
  const std::vector<std::string> paths = {
      "/home/me/vault/tasks/buy-milk.md",
      "/home/me/vault/tasks//buy-milk.md",
      "tasks/buy-milk.md",
      "/v/t/\xc3\xa9t\xc3\xa9.md",
      "/a/really/long/path/that/crosses/the/thirty-two/byte/stripes/several/times.md",
      std::string("nul\0inside", 10),
  };
  std::set<std::string> ids;
  for (const std::string& path : paths) {
    std::string id = entity_id_from_path(path);
    // Checked before the numeric comparison, because stoull would accept an id that had lost its
    // leading zeros.
    ASSERT_EQ(id.size(), 16u) << path;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(std::stoull(id, nullptr, 16), reference_xxh64(path)) << path;
    EXPECT_EQ(entity_id_from_path(path), id);
    ids.insert(id);
  }
  // A set drops duplicates, so equal sizes mean that no two paths share an id.
  EXPECT_EQ(ids.size(), paths.size());
}

}  // namespace
}  // namespace quorla::vault
