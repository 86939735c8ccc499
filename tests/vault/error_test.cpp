/*
 * Checks the forms a vault error takes: JSON with a type tag for the page, a display sentence for
 * people and a debug text for logs. One table runs the variants through all three, and the later
 * tests cover escaping, empty fields, the reader's fixed message and the conversion into
 * std::expected. The errors are built partly by helper functions and partly from the variant
 * structs, and both must give the same kind of value.
 */
#include "src/vault/error.h"

#include <gtest/gtest.h>

#include <expected>

namespace quorla::vault {
namespace {

// One error with the exact text expected for each of its forms.
struct ErrorCase {
  VaultError error;
  std::string json;
  std::string display;
  std::string debug;
};

TEST(VaultError, JsonDisplayAndDebugFormsOfEveryVariant) {
  // The JSON keys come out in alphabetical order, while the debug form has path before message.
  // The parse error uses the raw string delimiter j because its text contains a closing
  // parenthesis followed by a quote, which would end a plain raw string early. The 17 bytes of the
  // last case are 5 for Their, 1 space, 6 for the quoted word, 1 newline and 4 for line.
  const std::vector<ErrorCase> cases = {
      {not_configured_error("One or more vault directories do not exist"),
       R"({"message":"One or more vault directories do not exist","type":"notConfigured"})",
       "Vault not configured: One or more vault directories do not exist",
       R"(NotConfigured { message: "One or more vault directories do not exist" })"},
      {file_not_found_error("/v/a.md"), R"({"path":"/v/a.md","type":"fileNotFound"})",
       "File not found: /v/a.md", R"(FileNotFound { path: "/v/a.md" })"},
      {entity_not_found_error("Task", "00ff00ff00ff00ff"),
       R"({"entity_type":"Task","id":"00ff00ff00ff00ff","type":"entityNotFound"})",
       "Task not found: 00ff00ff00ff00ff",
       R"(EntityNotFound { entity_type: "Task", id: "00ff00ff00ff00ff" })"},
      {read_error("/v/a.md", "Permission denied"),
       R"({"message":"Permission denied","path":"/v/a.md","type":"readError"})",
       "Read error (/v/a.md): Permission denied",
       R"(ReadError { path: "/v/a.md", message: "Permission denied" })"},
      {VaultError::WriteError{"/v/a.md", "Failed to rename file: x"},
       R"({"message":"Failed to rename file: x","path":"/v/a.md","type":"writeError"})",
       "Write error (/v/a.md): Failed to rename file: x",
       R"(WriteError { path: "/v/a.md", message: "Failed to rename file: x" })"},
      {VaultError::ParseError{"(content)", "Failed to parse YAML: bad"},
       R"j({"message":"Failed to parse YAML: bad","path":"(content)","type":"parseError"})j",
       "Parse error ((content)): Failed to parse YAML: bad",
       R"j(ParseError { path: "(content)", message: "Failed to parse YAML: bad" })j"},
      {VaultError::ValidationError{"path", "Invalid path - no parent directory"},
       R"({"field":"path","message":"Invalid path - no parent directory","type":"validationError"})",
       "Validation error (path): Invalid path - no parent directory",
       R"(ValidationError { field: "path", message: "Invalid path - no parent directory" })"},
      {VaultError::WatcherError{"Failed to create file watcher: e"},
       R"({"message":"Failed to create file watcher: e","type":"watcherError"})",
       "Watcher error: Failed to create file watcher: e",
       R"(WatcherError { message: "Failed to create file watcher: e" })"},
      {VaultError::Internal{"Failed to serialize YAML: e"},
       R"({"message":"Failed to serialize YAML: e","type":"internal"})",
       "Internal error: Failed to serialize YAML: e",
       R"(Internal { message: "Failed to serialize YAML: e" })"},
      // The body goes to the page whole and to logs by its size only.
      {VaultError::ChangedOutside{"/v/a.md", "Their \"text\"\nline"},
       R"({"body":"Their \"text\"\nline","path":"/v/a.md","type":"changedOutside"})",
       "Changed outside (/v/a.md)", R"(ChangedOutside { path: "/v/a.md", body: <17 bytes> })"},
  };
  for (const ErrorCase& c : cases) {
    // Names the failing case by its display text, since the three checks are the same for each
    // entry.
    SCOPED_TRACE(c.display);
    EXPECT_EQ(vault_error_to_json(c.error).dump(), c.json);
    EXPECT_EQ(vault_error_display(c.error), c.display);
    EXPECT_EQ(vault_error_debug(c.error), c.debug);
  }
}

TEST(VaultError, DebugFormEscapesWhatDisplayAndJsonKeep) {
  VaultError error = VaultError::Internal{"say \"hi\"\nback\\slash\ttab\x01"};
  EXPECT_EQ(vault_error_debug(error),
            R"(Internal { message: "say \"hi\"\nback\\slash\ttab\u{1}" })");
  EXPECT_EQ(vault_error_display(error), "Internal error: say \"hi\"\nback\\slash\ttab\x01");
  // This compares the stored value; JSON escapes appear only when the object is dumped.
  EXPECT_EQ(vault_error_to_json(error)["message"], "say \"hi\"\nback\\slash\ttab\x01");
}

// An empty id is neither replaced nor left out: the sentence ends after the colon and its space,
// and the JSON key remains.
TEST(VaultError, EmptyFieldsStayEmpty) {
  EXPECT_EQ(vault_error_display(entity_not_found_error("Project", "")), "Project not found: ");
  EXPECT_EQ(vault_error_to_json(entity_not_found_error("Project", ""))["id"], "");
}

TEST(VaultError, ParseErrorOfTheReaderHasTheFixedMessage) {
  VaultError error = frontmatter_parse_error("/v/x.md");
  // get_if gives a null pointer for any other variant, so this has to hold before the message is
  // read through it below.
  ASSERT_NE(error.get_if<VaultError::ParseError>(), nullptr);
  EXPECT_EQ(error.kind(), VaultError::Kind::ParseError);
  EXPECT_EQ(error.get_if<VaultError::ParseError>()->message, "Failed to parse frontmatter");
  // Equality covers the fields as well as the kind, so the path must have been passed on
  // unchanged.
  EXPECT_EQ(error, (VaultError::ParseError{"/v/x.md", "Failed to parse frontmatter"}));
}

// A function can return a bare variant struct through std::unexpected, without building a
// VaultError first. The tag for its kind is the same text that JSON carries as type.
TEST(VaultError, ConvertsIntoAnExpectedsErrorSide) {
  auto fail = []() -> std::expected<int, VaultError> {
    return std::unexpected(VaultError::FileNotFound{"gone.md"});
  };
  EXPECT_EQ(vault_error_tag(fail().error().kind()), "fileNotFound");
}

}  // namespace
}  // namespace quorla::vault
