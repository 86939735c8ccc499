// The installed desktop entry registers the quorla:// scheme, and the icons have the sizes
// their names promise.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// QUORLA_SOURCE_DIR must be set to the directory that holds packaging/: getenv returns null for an
// unset variable, and a path cannot be built from null.
fs::path source_dir() {
  return fs::path(std::getenv("QUORLA_SOURCE_DIR"));
}

TEST(Packaging, DesktopEntryRegistersTheUrlScheme) {
  GKeyFile* entry = g_key_file_new();
  GError* error = nullptr;
  ASSERT_TRUE(g_key_file_load_from_file(
      entry, (source_dir() / "packaging/app.quorla.desktop.desktop").c_str(), G_KEY_FILE_NONE,
      &error))
      << error->message;
  // A missing key becomes an empty string, so the comparison fails with a readable message instead
  // of building a string from null. The value is copied before g_free releases it.
  auto text = [&](const char* key) {
    char* value = g_key_file_get_string(entry, "Desktop Entry", key, nullptr);
    std::string out = value != nullptr ? value : "";
    g_free(value);
    return out;
  };
  EXPECT_EQ(text("Type"), "Application");
  EXPECT_EQ(text("Name"), "Quorla Desktop");
  EXPECT_EQ(text("Icon"), "app.quorla.desktop");
  // The link arrives as the one argument.
  EXPECT_EQ(text("Exec"), "quorla-desktop %u");
  gsize count = 0;
  char** types = g_key_file_get_string_list(entry, "Desktop Entry", "MimeType", &count, nullptr);
  // The list is null when the key is absent, and g_strv_contains needs a real array, so the test
  // must stop here.
  ASSERT_NE(types, nullptr);
  EXPECT_TRUE(g_strv_contains(types, "x-scheme-handler/quorla"));
  g_strfreev(types);
  g_key_file_free(entry);
}

TEST(Packaging, IconSizes) {
  struct Case {
    const char* file;
    unsigned size;
  };
  for (const Case& c :
       {Case{"32x32.png", 32}, Case{"128x128.png", 128}, Case{"128x128@2x.png", 256}}) {
    std::ifstream in(source_dir() / "packaging/icons" / c.file, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type at 4 bytes
    // each, which puts the width at offset 16 and the height at 20. These 24 bytes are enough to
    // read both.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A file that is absent or shorter than 24 bytes leaves the stream failed, so the zeroed
    // header is never judged.
    ASSERT_TRUE(in) << c.file;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG") << c.file;
    auto be32 = [&](int at) {
      // PNG integers are big-endian: bytes 0, 0, 1, 0 give 256. The casts keep a high first byte
      // from overflowing a signed int when shifted by 24.
      return unsigned(header[at]) << 24 | unsigned(header[at + 1]) << 16 |
             unsigned(header[at + 2]) << 8 | unsigned(header[at + 3]);
    };
    EXPECT_EQ(be32(16), c.size) << c.file;
    EXPECT_EQ(be32(20), c.size) << c.file;
  }
}

}  // namespace
