// Output-function prefixes of variable names.
#include "probe/outputnames.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The position in this table is the form's number, and ParseOutputFunctionName returns that
// position plus one, so entries must not be moved. Empty strings hold places that no prefix can
// match.
constexpr const char* kForms[23] = {"DB", "P", "M", "A", "R", "I", "G", "GV", "DBM", "DBMV", "", "DBV",
                                    "DBUV", "", "", "", "", "", "", "", "DBFFT", "PFFT", "MFFT"};
constexpr int kGroupDelay = 6;

// The match is exact, including case. T is an alias that shares the entry of G, index 6.
int FindForm(const std::string& prefix) {
  if (prefix.empty()) return -1;
  for (int i = 0; i < 23; i++)
    if (kForms[i][0] && prefix == kForms[i]) return i;
  if (prefix == "T") return kGroupDelay;
  return -1;
}

// Cuts the text to 63 characters, so the caller's 64-character buffer always has room for the
// terminator.
void SetBase(char* base, const std::string& text) {
  const size_t n = text.size() < 63 ? text.size() : 63;
  std::memcpy(base, text.data(), n);
  base[n] = 0;
}

// 1 for a name of the letter form (V, I, Z, Y or P followed somewhere by a '(').
int PrefixLength(const char* name) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if ((c == 'V' || c == 'I' || c == 'Z' || c == 'Y' || c == 'P') && std::strchr(name, '(')) return 1;
  return 0;
}

}  // namespace

int FindBracketFunctionPrefix(const char* name) {
  if (!name) return -1;
  const char* bracket = std::strchr(name, '[');
  if (!bracket) return -1;
  const size_t length = static_cast<size_t>(bracket - name);
  if (length == 0 || length > 15) return -1;
  return FindForm(std::string(name, length));
}

// base is cleared before name is read, so the two must not share a buffer. An unknown word before
// a bracket falls through to the parenthesis form.
int ParseOutputFunctionName(const char* name, char* base) {
  if (base) base[0] = 0;
  if (!name || !base) return 0;
  const int bracketForm = FindBracketFunctionPrefix(name);
  if (bracketForm >= 0) {
    // DB[V(2)] leaves V(2) and returns 1; without a closing bracket the whole remainder is kept.
    std::string rest = std::strchr(name, '[') + 1;
    const size_t close = rest.find(']');
    if (close != std::string::npos) rest.resize(close);
    SetBase(base, rest);
    return bracketForm + 1;
  }
  const int prefix = PrefixLength(name);
  const char* paren = prefix ? std::strchr(name + prefix, '(') : nullptr;
  if (paren) {
    const std::string function(name + prefix, static_cast<size_t>(paren - name - prefix));
    if (function.empty()) {
      SetBase(base, name);
      return 3;
    }
    const int form = FindForm(function);
    if (form >= 0) {
      // For VDB(2) the function is DB, so V is joined to (2), giving V(2) and a return of 1.
      SetBase(base, std::string(name, static_cast<size_t>(prefix)) + paren);
      return form + 1;
    }
  }
  SetBase(base, name);
  return 3;
}
