// The function keys as each program's menus and help document name them are the keys its
// accelerator tables hold: a menu item that shows a key is the command that key gives, and where
// the help text names a menu command with a key ("Help &gt; Editor (F1)"), that key gives that
// command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Source(const std::string& relative) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

// A menu item's text as the menu shows it, without its mnemonic marks and its key column.
std::string ShownName(std::string text) {
  if (const size_t tab = text.find("\\t"); tab != std::string::npos) text.erase(tab);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    out += text[i];
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

struct Program {
  std::map<std::string, std::vector<int>> commandsOfKey;  // "Shift+F3" -> ids the tables give it
  std::map<int, std::vector<std::string>> namesOfCommand;  // id -> the menu texts that show it
  std::vector<std::pair<std::string, int>> keysShown;      // "F1" shown beside command id
};

Program ReadScript(const std::string& path) {
  Program p;
  const std::string script = ReadText(path);
  const std::regex item(R"re(MENUITEM\s+"([^"]*)"\s*,\s*(\d+))re");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), item); it != std::sregex_iterator(); ++it) {
    const std::string text = (*it)[1];
    const int id = std::stoi((*it)[2]);
    p.namesOfCommand[id].push_back(ShownName(text));
    const size_t tab = text.find("\\t");
    if (tab != std::string::npos) p.keysShown.emplace_back(text.substr(tab + 2), id);
  }
  const std::regex accelerator(R"re(\n\s*VK_(F\d+)\s*,\s*(\d+)\s*,\s*VIRTKEY([A-Z, ]*))re");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), accelerator); it != std::sregex_iterator(); ++it) {
    const std::string flags = (*it)[3];
    std::string key;
    if (flags.find("CONTROL") != std::string::npos) key += "Ctrl+";
    if (flags.find("SHIFT") != std::string::npos) key += "Shift+";
    if (flags.find("ALT") != std::string::npos) key += "Alt+";
    p.commandsOfKey[key + std::string((*it)[1])].push_back(std::stoi((*it)[2]));
  }
  return p;
}

bool Gives(const Program& p, const std::string& key, int id) {
  auto it = p.commandsOfKey.find(key);
  if (it == p.commandsOfKey.end()) return false;
  for (int c : it->second)
    if (c == id) return true;
  return false;
}

TEST(HelpKeys, MenusAndHelpDocumentsNameTheCommandEachFunctionKeyGives) {
  struct Case {
    const char* script;
    const char* document;
  };
  const Case cases[] = {
      {"programs/DrelmoEdX/resources/DrelmoEdX.rc", "programs/DrelmoEdX/help/DRELMOEDX.html"},
      {"programs/VelnorEdX/resources/VelnorEdX.rc", "programs/VelnorEdX/help/VELNOREDX.html"},
      {"programs/PravikX/resources/PravikX.rc", "programs/PravikX/help/PRAVIKX.html"},
      {"programs/Lisdorn/resources/Lisdorn.rc", "programs/Lisdorn/help/LISDORN.html"},
  };
  const std::regex functionKey(R"(^((Ctrl\+)?(Shift\+)?(Alt\+)?F\d+)$)");
  // "Help &gt; User's Guide (<kbd>F1</kbd>)": a menu command named with its key in the prose.
  const std::regex named(R"re(&gt; ([^;(<>]+?) \(<kbd>([^<]+)</kbd>\))re");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Program p = ReadScript(Source(c.script));
    ASSERT_FALSE(p.commandsOfKey.empty());
    int checked = 0;
    for (const auto& [key, id] : p.keysShown) {
      if (!std::regex_match(key, functionKey)) continue;
      EXPECT_TRUE(Gives(p, key, id)) << "a menu shows " << key << " beside command " << id << ", which the key does not give";
      ++checked;
    }
    EXPECT_GT(checked, 0);

    const std::string document = ReadText(Source(c.document));
    ASSERT_FALSE(document.empty());
    for (auto it = std::sregex_iterator(document.begin(), document.end(), named); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1], key = (*it)[2];
      if (!std::regex_match(key, functionKey)) continue;
      auto given = p.commandsOfKey.find(key);
      ASSERT_NE(given, p.commandsOfKey.end()) << c.document << " names " << key << ", which gives no command";
      bool same = false;
      for (int id : given->second) {
        auto names = p.namesOfCommand.find(id);
        if (names == p.namesOfCommand.end()) continue;
        for (const std::string& shown : names->second) same = same || shown == name;
      }
      EXPECT_TRUE(same) << c.document << " says " << key << " gives \"" << name << "\"";
    }
  }
}

}  // namespace
