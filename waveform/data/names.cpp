/*
 * Splits an output variable name into a base and a form number, joins the two again, and gives
 * names a kind number that depends on the analysis type. A form number is a position in
 * gOutputFormNames, so the order of that table is part of what the split, build and lookup
 * functions return. Further helpers rename ammeter currents and SPICE3 variables and differentiate
 * sample arrays. No state is kept between calls; results go to the return value or to the caller's
 * buffer.
 */
#include "data/names.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "viewer/text.h"

using namespace wv;

// Slots 10 and 13 to 19 are empty, and the three FFT names stand exactly 20 places after DB, P and
// M, which SplitOutputVariableForm relies on when it subtracts 20. Inserting a name in the middle
// would renumber the forms after it.
const char* const gOutputFormNames[23] = {"DB", "P", "M", "A", "R", "I", "G", "GV", "DBM", "DBMV", "", "DBV",
                                          "DBUV", "", "", "", "", "", "", "", "DBFFT", "PFFT", "MFFT"};

// T is a second spelling of G and shares its slot 6. The comparison is case-sensitive, and an
// empty form matches slot 10.
int FindFunctionPrefix(const char* form) {
  if (!form) return -1;
  if (std::strcmp(form, "T") == 0) return 6;
  for (int i = 0; i < 23; ++i) {
    if (i > 12 && i < 20) continue;
    if (std::strcmp(form, gOutputFormNames[i]) == 0) return i;
  }
  return -1;
}

// For DB[X] the two characters before the bracket are looked up, giving 0. An empty prefix is
// refused here because the lookup would take it for slot 10, and one above 15 characters would not
// fit the buffer with its terminator.
int ParseFormPrefix(const char* name) {
  if (!name) return -1;
  const char* bracket = std::strchr(name, '[');
  if (!bracket) return -1;
  std::size_t len = static_cast<std::size_t>(bracket - name);
  if (len == 0 || len > 15) return -1;
  char form[16];
  std::memcpy(form, name, len);
  form[len] = '\0';
  return FindFunctionPrefix(form);
}

int GetOutputVariablePrefixLength(const char* name) {
  if (!name || !*name) return 0;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (std::strchr("VIZYP", c) && std::strchr(name, '(')) return 1;
  return 0;
}

// The base buffer must hold 64 characters. VDB(OUT) splits into V, DB and (OUT), so base becomes
// V(OUT) and the result is 0; DB[X] gives X and 0. A name with no recognised form is copied whole
// and counts as form 2, the slot of M.
int SplitOutputVariableForm(const char* name, char* base) {
  base[0] = '\0';
  if (!name) return -1;
  int i = ParseFormPrefix(name);
  if (i >= 0) {
    // The table's spelling is measured, not the name's own; this also fits T[X], since T and G are
    // both one letter long.
    std::string rest = name + std::strlen(gOutputFormNames[i]) + 1;
    std::size_t close = rest.find(']');
    if (close != std::string::npos) rest.resize(close);
    CopyText(base, 64, rest.c_str());
    return i;
  }
  int p = GetOutputVariablePrefixLength(name);
  if (p > 0) {
    std::string prefix(name, static_cast<std::size_t>(p));
    std::string rest = name + p;
    std::size_t paren = rest.find('(');
    if (paren != std::string::npos) {
      std::string formText = rest.substr(0, paren);
      std::string tail = rest.substr(paren);
      if (formText.empty()) {
        CopyText(base, 64, (prefix + tail).c_str());
        return 2;
      }
      int f = FindFunctionPrefix(formText.c_str());
      if (f >= 0) {
        // VDBFFT(OUT) finds slot 20, so the base keeps the FFT mark as VFFT(OUT) and the result is
        // plain form 0. MakeOutputVariableFormName can then rebuild VDBFFT(OUT) from that pair.
        if (f > 19) {
          CopyText(base, 64, (prefix + "FFT" + tail).c_str());
          return f - 20;
        }
        CopyText(base, 64, (prefix + tail).c_str());
        return f;
      }
    }
  }
  CopyText(base, 64, name);
  return 2;
}

// Puts the form after the first letter when the base looks like V(OUT), giving VDB(OUT) for form
// 0, and otherwise wraps it, as in DB[X]. The out buffer must hold 64 characters and is left empty
// when 0 is returned.
int MakeOutputVariableFormName(const char* base, int form, char* out) {
  out[0] = '\0';
  if (!base || form < 0 || form > 22) return 0;
  std::string name;
  if (GetOutputVariablePrefixLength(base) == 1) {
    name = std::string(base, 1) + gOutputFormNames[form] + (base + 1);
  } else {
    name = std::string(gOutputFormNames[form]) + "[" + base + "]";
  }
  CopyText(out, 64, name.c_str());
  return 1;
}

int GetXVariableKind(const char* name) {
  if (!name) return 0;
  // TIME has to be tested before the single letters, as its T alone would give 1, which is what
  // TEMP gets.
  if (StartsWithNoCase(name, "TIME")) return 2;
  if (StartsWithNoCase(name, "FREQ")) return 3;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (c == 'V' || c == 'I' || c == 'R' || c == 'T') return 1;
  return 0;
}

namespace {

// Unused places in prefixes are null, and the search loop skips them.
struct PrefixRule { const char* prefixes[9]; int kind; };

// AC and FOURIER names, first match wins.
const PrefixRule kAcRules[] = {
    {{"VM(", "VMFFT(", "M[V"}, 2},
    {{"VRFFT(", "VR(", "R[V"}, 3},
    {{"VIFFT(", "VI(", "I[V"}, 4},
    {{"VAFFT(", "VPFFT(", "VP("}, 5},
    {{"VA(", "IPFFT(", "IP(", "IA(", "ZP(", "YP(", "P[", "PHASE["}, 5},
    {{"VDBFFT(", "VDBMV(", "VDBM(", "VDB(", "VDB", "DBM[", "DB["}, 6},
    {{"VG(", "VT(", "VGFFT(", "G[", "T["}, 17},
    {{"V"}, 1},
    {{"IDBFFT(", "IDBM(", "IDB(", "IDB"}, 16},
    {{"IMFFT(", "IM("}, 12},
    {{"IR(", "IRFFT("}, 13},
    {{"II(", "IIFFT("}, 14},
    {{"IG(", "IT(", "IGFFT("}, 17},
    {{"M[I"}, 12},
    {{"R[I"}, 13},
    {{"I[I"}, 14},
    {{"I"}, 11},
    {{"ZDB(", "ZDBFFT("}, 26},
    {{"ZM(", "ZMFFT("}, 22},
    {{"ZR(", "ZRFFT("}, 23},
    {{"ZI(", "ZIFFT("}, 24},
    {{"ZG(", "ZT(", "ZGFFT("}, 27},
    {{"M[Z"}, 22},
    {{"R[Z"}, 23},
    {{"I[Z"}, 24},
    {{"Z"}, 21},
    {{"FG("}, 18},
};

int ClassifyGeneral(const char* name, bool digital) {
  if (digital && StartsWithNoCase(name, "D(")) return 9;
  switch (std::toupper(static_cast<unsigned char>(name[0]))) {
    case 'V': return 1;
    case 'I': return 2;
    case 'P': return 3;
    case 'R':
    case 'Z': return 4;
    case 'C': return 5;
    default: return 0;
  }
}

}  // namespace

// Returns 0 for a name that fits no rule and -1 for an unknown analysis type. The same number can
// mean different things under different types: I(R1) gives 2 for type 1 but 11 for type 3. Only
// types 0 and 2 recognise D( names, as 9.
int ClassifyVariableName(int analysisType, const char* name) {
  if (!name || !*name) return 0;
  switch (analysisType) {
    case 1: return ClassifyGeneral(name, false);
    case 0:
    case 2: return ClassifyGeneral(name, true);
    case 3:
    case 7:
      for (const PrefixRule& rule : kAcRules)
        for (const char* p : rule.prefixes)
          if (p && StartsWithNoCase(name, p)) return rule.kind;
      return 0;
    case 4: {
      // The forms in parentheses come before the bare INOISE, which would otherwise match first
      // and turn INOISE(DB) from 6 into 1.
      static const struct { const char* p; int k; } rules[] = {
          {"INOISE(M)", 1}, {"INOISE(R)", 3}, {"INOISE(I)", 4}, {"INOISE(P)", 5}, {"INOISE(DB)", 6},
          {"INOISE", 1},    {"VINOISE", 1},   {"V(INOISE", 1},  {"IINOISE", 2},   {"I(INOISE", 2},
          {"ONOISE", 1},    {"V(ONOISE", 1}};
      for (const auto& r : rules)
        if (StartsWithNoCase(name, r.p)) return r.k;
      return 0;
    }
    case 5: {
      static const struct { const char* p; int k; } rules[] = {
          {"HD2", 1}, {"HD3", 2}, {"DIM2", 3}, {"SIM2", 4}, {"DIM3", 5}};
      for (const auto& r : rules)
        if (StartsWithNoCase(name, r.p)) return r.k;
      return 0;
    }
    case 6: return 0;
    default: return -1;
  }
}

// Rewrites the name in place: I(VA_R1) becomes IR1, while I(VA_IX) becomes IX because the part
// already starts with I. Other names stay untouched and give 0.
int ConvertAmmeterCurrentName(char* name) {
  if (!StartsWith(name, "I(VA_")) return 0;
  const char* under = std::strchr(name, '_');
  const char* close = std::strchr(name, ')');
  if (!under || !close || close < under) return 0;
  std::string part(under + 1, static_cast<std::size_t>(close - under - 1));
  std::string result = (!part.empty() && part[0] == 'I') ? part : "I" + part;
  std::memcpy(name, result.c_str(), result.size() + 1);  // never longer than the name it replaces
  return 1;
}

// An inner point gets the mean of the slopes on either side, an end point the one slope it has.
// With x 0, 1, 2 and y 0, 2, 6 the slopes are 2 and 4, so out is 2, 3, 4. Each sample is read
// before its place is written, so out may be the same array as y.
void DifferentiateSamples(const double* x, const double* y, double* out, int n) {
  if (n <= 1) {
    if (n == 1) out[0] = 0;
    return;
  }
  auto slope = [&](int i) {
    double dx = x[i + 1] - x[i];
    double dy = y[i + 1] - y[i];
    // A vertical step is marked with 1e29, whatever its direction, and a repeated point counts as
    // flat. The mark is passed on below rather than averaged, which would halve it.
    if (dx == 0) return dy != 0 ? 1e29 : 0.0;
    return dy / dx;
  };
  double previous = slope(0);
  out[0] = previous;
  for (int i = 1; i < n - 1; ++i) {
    double current = slope(i);
    out[i] = (previous == 1e29 || current == 1e29) ? 1e29 : (previous + current) / 2;
    previous = current;
  }
  out[n - 1] = previous;
}

void ConvertSpice3VariableName(const char* name, const char* type, int analysisType, char* out) {
  if (analysisType == 6) {
    CopyText(out, 64, name);
    return;
  }
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(type && *type ? type[0] : 'U')));
  // Without a usable type the name decides: #BRANCH means a current, anything else a voltage.
  if (kind == 'U') kind = n.find("#BRANCH") != std::string::npos ? 'C' : 'V';
  auto replaceFirst = [&](const char* from, const char* to) {
    std::size_t at = n.find(from);
    if (at == std::string::npos) return false;
    n.replace(at, std::strlen(from), to);
    return true;
  };
  std::string result;
  if (kind == 'V') {
    // Each replaceFirst changes n when it succeeds, and the || stops at the first success, so at
    // most one of these substitutions is made.
    if (replaceFirst("TRANSFER_FUNCTION", "TRANSFUN") || replaceFirst("#INPUT_IMPEDANCE", "#ZIN") ||
        replaceFirst("OUTPUT_IMPEDANCE_AT_", "ZOUT@")) {
      result = n;
    } else if (!n.empty() && n[0] == 'V') {
      result = n;
    } else {
      if (!(replaceFirst("#COLLECTOR", "#C") || replaceFirst("#BASE", "#B") || replaceFirst("#EMITTER", "#E") ||
            replaceFirst("#SOURCE", "#S") || replaceFirst("#DRAIN", "#D") || replaceFirst("#CURRENT", "#I")))
        replaceFirst("#INTERNAL", "#internal");
      result = "V(" + n + ")";
    }
  } else if (kind == 'C') {
    // A device current such as @q1[ic] is turned inside out to IC(Q1).
    std::size_t open = n.find('['), close = n.find(']');
    if (!n.empty() && n[0] == '@' && open != std::string::npos && close != std::string::npos && close > open) {
      result = n.substr(open + 1, close - open - 1) + "(" + n.substr(1, open - 1) + ")";
    } else {
      replaceFirst("#BRANCH", "");
      static const char* const kept[] = {"I(", "ID(", "IS(", "IG(", "IB(", "IC(", "IE("};
      bool keep = false;
      for (const char* k : kept) keep = keep || n.rfind(k, 0) == 0;
      result = keep ? n : "I(" + n + ")";
    }
  } else {
    result = n;
  }
  CopyText(out, 64, result.c_str());
}
