// ngspice's start-up file as the bridge reads it: whatever the text, each setting it hands ngspice
// is one of the few it allows with a plain value (nothing the command language would split,
// expand or run), and its report of the lines left out quotes none of them.
#include <cctype>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "simulator/spiceinit.h"

namespace {

bool Plain(const std::string& value, bool letters) {
  if (value.empty() || value.size() > 32) return false;
  for (char c : value)
    if (letters ? !std::isalpha(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool Allowed(const std::string& setting) {
  std::size_t equals = setting.find('=');
  std::string name = setting.substr(0, equals);
  if (equals == std::string::npos) return name == "ng_nomodcheck" || name == "skywaterpdk";
  std::string value = setting.substr(equals + 1);
  if (name == "ngbehavior") return Plain(value, true);
  return (name == "num_threads" || name == "rndseed" || name == "auto_bridge") && Plain(value, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = "/p/.spiceinit";
  sim::SpiceInit init = sim::ParseSpiceInit(text, path);
  for (const std::string& setting : init.settings)
    if (!Allowed(setting) || setting.rfind("num_threads", 0) == 0) std::abort();
  // The threads are a number of digits apart from the settings, or not set.
  if (init.threads < -1) std::abort();
  const sim::PsMode mode = sim::PsModeOf(init.settings);
  if (mode.netlist && !mode.includedFiles) std::abort();
  for (const sim::Notice& notice : init.notices) {
    std::string said = notice.text;
    said.erase(said.find(path), path.size());
    for (char c : said)
      if (!std::isalnum(static_cast<unsigned char>(c)) && std::string(" ,.:()_").find(c) == std::string::npos) std::abort();
  }
  fuzz::EndInput();
  return 0;
}
