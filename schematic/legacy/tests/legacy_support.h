// Shared by the legacy file tests: the schematic file test fixture, file writing and a document
// summary that the tests compare.
#pragma once
#include "core/tests/schfile_support.h"
#include "legacy/legacyfile.h"
#include "legacy/tests/legacy85_bytes.h"

namespace legacytest {

using namespace schfile;

inline std::vector<std::string> References() {
  std::vector<std::string> out;
  for (const PartRecord* p = gPartList.head; p != nullptr; p = p->next) out.push_back(p->reference);
  return out;
}

class LegacyTest : public DocumentTest {
 protected:
  // Writes the bytes and opens them as the document, as File Open does.
  int Open(const std::string& name, const std::string& bytes) {
    WriteFile(Path(name), bytes);
    hook_.Clear();
    return OpenSchematicFile(Path(name).c_str(), -1);
  }
  // Saves the document (under its text name) and reads it back; the text of both saves.
  // The save asks for the name, which the user gives as the text name proposed.
  void SaveAndReadBack(const std::string& textName, std::string* first, std::string* second) {
    hook_.fileAnswers.push_back(Path(textName) + " 1");
    ASSERT_EQ(SaveSchematic(nullptr), 1);
    EXPECT_TRUE(hook_.fileAnswers.empty());
    EXPECT_EQ(std::string(gDocumentPath), Path(textName));
    *first = ReadFile(Path(textName));
    ASSERT_EQ(OpenSchematicFile(Path(textName).c_str(), -1), 1);
    ASSERT_EQ(WriteSchematicTextFile(Path("again.qvc").c_str()), 0);
    *second = ReadFile(Path("again.qvc"));
  }
  // The title block's file field names the file a page was last shown from: the legacy name in
  // the first save, the text name once the saved file is read.
  static std::string SameFileNames(std::string text, const std::string& legacyName, const std::string& textName) {
    for (size_t at; (at = text.find(legacyName)) != std::string::npos;) text.replace(at, legacyName.size(), textName);
    return text;
  }
};

}  // namespace legacytest
