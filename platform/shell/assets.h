// The embedded asset table and the rules by which the shell serves it under its URL scheme.
// Every entry is one brotli stream; get() decompresses into a fresh buffer each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::shell {

struct AssetEntry {
  std::string_view path;  // begins with "/"
  std::size_t offset;     // of the compressed stream in the table's blob
  std::size_t compressed_size;
  std::size_t size;  // decompressed
};

// Hashes ("sha256-...") of a page's own inline scripts and styles.
struct PageHashes {
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
};

class AssetTable {
 public:
  AssetTable(const std::uint8_t* blob, std::span<const AssetEntry> entries,
             std::vector<std::string> script_hashes, std::map<std::string, PageHashes> page_hashes);

  // The decompressed bytes of the entry with exactly this path, or nothing.
  std::optional<std::string> get(std::string_view path) const;
  std::span<const AssetEntry> entries() const { return entries_; }
  std::span<const std::uint8_t> compressed(const AssetEntry& entry) const;

  // Script hashes for a page: the table's script hashes and the page's own inline ones.
  std::vector<std::string> script_hashes(std::string_view page) const;
  std::vector<std::string> style_hashes(std::string_view page) const;

 private:
  const std::uint8_t* blob_;
  std::span<const AssetEntry> entries_;
  std::vector<std::string> script_hashes_;
  std::map<std::string, PageHashes, std::less<>> page_hashes_;
};

struct ServedAsset {
  std::string path;  // the table path that answered
  std::string content_type;
  std::string body;
  std::optional<std::string> csp;  // set for HTML pages
};

// Serves one request path: the exact key, then key + ".html", key + "/index.html", and
// "/index.html" last. Fails with "asset not found: " + path only when none of them exists.
std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view csp,
                                                    std::string_view request_path);

std::string content_type_for(std::string_view path);

// The policy with the hashes appended (quoted) to script-src and style-src; a directive that
// is missing is added.
std::string csp_with_hashes(std::string_view policy, std::span<const std::string> script_hashes,
                            std::span<const std::string> style_hashes);

}  // namespace quorla::shell
