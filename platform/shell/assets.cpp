/*
 * Looks up brotli-compressed assets by path, unpacks them and prepares each for serving with a
 * content type and, for HTML, a policy. A request enters through serve_asset, which turns its path
 * into candidate keys and asks the table for each in turn; the first one that decodes also decides
 * the content type and the hashes. The table only views the blob and the entry list, so both must
 * outlive it, while it owns the hash lists.
 */
#include "platform/shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace quorla::shell {

// The page hashes are copied into a map with a transparent comparator, so that lookups by
// string_view need no temporary string.
AssetTable::AssetTable(const std::uint8_t* blob, std::span<const AssetEntry> entries,
                       std::vector<std::string> script_hashes,
                       std::map<std::string, PageHashes> page_hashes)
    : blob_(blob),
      entries_(entries),
      script_hashes_(std::move(script_hashes)),
      page_hashes_(page_hashes.begin(), page_hashes.end()) {}

// Copies nothing: the span points into the blob. The entry must describe a range of this table's
// blob, since its offset is applied as it stands.
std::span<const std::uint8_t> AssetTable::compressed(const AssetEntry& entry) const {
  return {blob_ + entry.offset, entry.compressed_size};
}

// A linear search, so the entries need no particular order; with duplicate paths the first one
// wins.
std::optional<std::string> AssetTable::get(std::string_view path) const {
  auto found = std::ranges::find(entries_, path, &AssetEntry::path);
  if (found == entries_.end())
    return std::nullopt;
  std::string out(found->size, '\0');
  // In and out value: the decoder reads it as the room in the buffer and leaves the number of
  // bytes written.
  std::size_t decoded = out.size();
  auto input = compressed(*found);
  if (BrotliDecoderDecompress(input.size(), input.data(), &decoded,
                              reinterpret_cast<std::uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != found->size) {
    // A stream that fails to decode looks the same as a missing entry, so serve_asset moves on to
    // its next candidate.
    return std::nullopt;
  }
  return out;
}

std::vector<std::string> AssetTable::script_hashes(std::string_view page) const {
  std::vector<std::string> out = script_hashes_;
  if (auto it = page_hashes_.find(page); it != page_hashes_.end()) {
    out.insert(out.end(), it->second.scripts.begin(), it->second.scripts.end());
  }
  return out;
}

// Styles have no table-wide list. A page without an entry gives an empty list, for which
// csp_with_hashes leaves style-src as it was.
std::vector<std::string> AssetTable::style_hashes(std::string_view page) const {
  if (auto it = page_hashes_.find(page); it != page_hashes_.end())
    return it->second.styles;
  return {};
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
  }};
  auto slash = path.rfind('/');
  // Only the last segment is searched for a dot, so "/v1.2/readme" has no extension. The last dot
  // counts: "app.js.map" gives ".map".
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return "application/octet-stream";
  std::string extension(name.substr(dot));
  // The parameter is unsigned char because tolower is undefined for negative char values.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix)
      return std::string(type);
  }
  return "application/octet-stream";
}

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool is_html(std::string_view path) {
  return path.ends_with(".html") || path.ends_with(".htm");
}

}  // namespace

std::string csp_with_hashes(std::string_view policy, std::span<const std::string> script_hashes,
                            std::span<const std::string> style_hashes) {
  std::vector<std::string> directives;
  while (!policy.empty()) {
    auto end = policy.find(';');
    auto part = trim(policy.substr(0, end));
    // Empty parts, as after a trailing ";", are dropped.
    if (!part.empty())
      directives.emplace_back(part);
    policy = end == std::string_view::npos ? std::string_view{} : policy.substr(end + 1);
  }
  auto append = [&](std::string_view name, std::span<const std::string> hashes) {
    // Without hashes nothing is added; a new directive with an empty source list would block every
    // source of its kind.
    if (hashes.empty())
      return;
    auto it = std::ranges::find_if(directives, [&](const std::string& d) {
      // The name must end the text or be followed by a space, otherwise "script-src-elem" would be
      // taken for "script-src".
      return d == name || (d.starts_with(name) && d[name.size()] == ' ');
    });
    if (it == directives.end()) {
      directives.emplace_back(name);
      it = std::prev(directives.end());
    }
    for (const auto& hash : hashes)
      *it += " '" + hash + "'";
  };
  append("script-src", script_hashes);
  append("style-src", style_hashes);
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty())
      out += "; ";
    out += d;
  }
  return out;
}

std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view csp,
                                                    std::string_view request_path) {
  std::string_view path = request_path;
  if (path.ends_with('/'))
    path.remove_suffix(1);
  std::string key;
  if (path.empty()) {
    key = "/index.html";
  } else {
    if (path.starts_with('/'))
      path.remove_prefix(1);
    key = "/" + std::string(path);
  }
  // "/docs/" gives "/docs", "/docs.html", "/docs/index.html" and "/index.html". The type and
  // hashes follow the candidate that answered, so "/docs" served from "/docs.html" is text/html.
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                              "/index.html"};
  for (const auto& candidate : candidates) {
    auto body = table.get(candidate);
    if (!body)
      continue;
    ServedAsset served{candidate, content_type_for(candidate), std::move(*body), std::nullopt};
    if (is_html(candidate)) {
      served.csp =
          csp_with_hashes(csp, table.script_hashes(candidate), table.style_hashes(candidate));
    }
    return served;
  }
  return std::unexpected("asset not found: " + std::string(request_path));
}

}  // namespace quorla::shell
