// Build step: packs a front-end output folder into the asset table. Each file becomes one brotli
// stream in a blob that the generated source embeds with .incbin; script files get their CSP
// hashes. Fails when a page or style sheet refers to a local file that is not in the folder.
//
//   quorla-asset-pack DIST OUT_CPP OUT_BLOB NAMESPACE FUNCTION
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string path;  // "/assets/x.js"
  std::string bytes;
  std::string compressed;
};

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
  std::size_t size = out.size();
  // Quality 11 with a 4 MiB window (lgwin 22).
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    std::cerr << "asset-pack: brotli failed\n";
    std::exit(1);
  }
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string out = std::string("sha256-") + encoded;
  g_free(encoded);
  return out;
}

bool ends_with(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The table path a reference of `from` names, or nullopt for outside and inline references.
std::optional<std::string> local_target(const std::string& from, std::string reference) {
  for (const char* outside : {"http:", "https:", "data:", "mailto:", "tel:", "blob:", "about:",
                              "javascript:", "//", "#"}) {
    if (reference.starts_with(outside))
      return std::nullopt;
  }
  reference = reference.substr(0, reference.find_first_of("?#"));
  if (reference.empty())
    return std::nullopt;
  fs::path target =
      reference.starts_with('/') ? fs::path(reference) : fs::path(from).parent_path() / reference;
  return target.lexically_normal().generic_string();
}

// Local references of HTML attributes and CSS url(...).
std::vector<std::string> references(const File& file) {
  std::vector<std::string> out;
  static const std::regex kAttribute(R"re(\b(?:src|href)\s*=\s*(?:"([^"]*)"|'([^']*)'))re",
                                     std::regex::icase);
  static const std::regex kUrl(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"\s]+))\s*\))re");
  const std::regex* pattern = nullptr;
  if (ends_with(file.path, ".html"))
    pattern = &kAttribute;
  if (ends_with(file.path, ".css"))
    pattern = &kUrl;
  if (pattern == nullptr)
    return out;
  for (auto it = std::sregex_iterator(file.bytes.begin(), file.bytes.end(), *pattern);
       it != std::sregex_iterator(); ++it) {
    for (std::size_t group = 1; group < it->size(); ++group) {
      if ((*it)[group].matched)
        out.push_back((*it)[group].str());
    }
  }
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

std::string cpp_string(std::string_view text) {
  return "\"" + escape(text) + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: quorla-asset-pack DIST OUT_CPP OUT_BLOB NAMESPACE FUNCTION\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path out_cpp = argv[2];
  const fs::path out_blob = argv[3];
  const std::string ns = argv[4];
  const std::string function = argv[5];

  std::vector<File> files;
  std::error_code error;
  if (fs::is_directory(dist, error)) {
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file())
        continue;
      auto relative = fs::relative(entry.path(), dist).generic_string();
      if (relative.starts_with('.') || relative.find("/.") != std::string::npos)
        continue;
      auto bytes = read_file(entry.path());
      if (!bytes) {
        std::cerr << "asset-pack: cannot read " << entry.path() << "\n";
        return 1;
      }
      files.push_back({"/" + relative, std::move(*bytes), {}});
    }
  } else {
    std::cerr << "asset-pack: warning: " << dist << " does not exist; the table is empty\n";
  }
  std::ranges::sort(files, {}, &File::path);

  std::set<std::string> paths;
  for (const auto& file : files)
    paths.insert(file.path);
  bool missing = false;
  for (const auto& file : files) {
    for (const auto& reference : references(file)) {
      auto target = local_target(file.path, reference);
      if (target && !paths.contains(*target)) {
        std::cerr << "asset-pack: " << file.path << " refers to " << reference
                  << ", which is not in the asset table\n";
        missing = true;
      }
    }
  }
  if (missing)
    return 1;

  std::ofstream blob(out_blob, std::ios::binary | std::ios::trunc);
  std::ostringstream entries, hashes, pages;
  std::size_t offset = 0;
  for (auto& file : files) {
    file.compressed = compress(file.bytes);
    blob.write(file.compressed.data(), static_cast<std::streamsize>(file.compressed.size()));
    entries << "    {" << cpp_string(file.path) << ", " << offset << "u, " << file.compressed.size()
            << "u, " << file.bytes.size() << "u},\n";
    offset += file.compressed.size();
    if (ends_with(file.path, ".js"))
      hashes << "      " << cpp_string(sha256_source(file.bytes)) << ",\n";
    if (ends_with(file.path, ".html"))
      pages << "      {" << cpp_string(file.path) << ", {}},\n";
  }
  blob.close();
  if (!blob) {
    std::cerr << "asset-pack: cannot write " << out_blob << "\n";
    return 1;
  }

  const std::string symbol = "quorla_asset_blob_" + function;
  std::ostringstream cpp;
  cpp << "// Generated by quorla-asset-pack from " << dist.generic_string() << "; do not edit.\n"
      << "#include <cstdint>\n\n#include \"platform/shell/assets.h\"\n\n"
      << "asm(\".pushsection .rodata\\n\"\n    \".balign 16\\n\"\n    \"" << symbol
      << ":\\n\"\n    \".incbin " << escape(cpp_string(fs::absolute(out_blob).string()))
      << "\\n\"\n    \".byte 0\\n\"\n    \".popsection\\n\");\n"
      << "extern \"C\" const std::uint8_t " << symbol << "[];\n\n"
      << "namespace " << ns << " {\n\nnamespace {\n"
      << "const quorla::shell::AssetEntry kEntries[] = {\n"
      << (files.empty() ? "    {\"\", 0u, 0u, 0u},\n" : entries.str()) << "};\n}  // namespace\n\n"
      << "const quorla::shell::AssetTable& " << function << "() {\n"
      << "  static const quorla::shell::AssetTable table(\n"
      << "      " << symbol << ", std::span(kEntries, " << files.size() << "u),\n"
      << "      {\n"
      << hashes.str() << "      },\n"
      << "      {\n"
      << pages.str() << "      });\n"
      << "  return table;\n}\n\n}  // namespace " << ns << "\n";
  std::ofstream out(out_cpp, std::ios::trunc);
  out << cpp.str();
  if (!out) {
    std::cerr << "asset-pack: cannot write " << out_cpp << "\n";
    return 1;
  }
  return 0;
}
