// Writes a model database (main index, library index and data files, index of all models) from
// models held in memory, and reads the plain SPICE source texts the shipped database is made of.
#pragma once
#include <string>
#include <vector>

struct BuiltParameter {
  std::string name;
  float value;
};

struct BuiltModel {
  std::string name, partNumber, symbol, deviceClass, subclass, subtype;
  std::vector<std::string> description, syntax, example;
  int type = 0;  // 0 subcircuit, 1 D, 2 Q, 3 J, 4 M, 7 S
  int isProtected = 0;
  int listed = 1;
  std::string keyword;
  std::vector<BuiltParameter> parameters;
  std::vector<std::string> lines;  // subcircuit text
  std::vector<std::string> pins;   // subcircuit pin names
  std::string source;              // the statement as the source file gives it
};

struct BuiltItem {
  int level = 0;
  std::string description, file;
};

struct BuiltLibrary {
  std::string file;
  std::vector<BuiltModel> models;
};

// Reads a library source: "*$KEY value" lines name a model and its texts (MODEL, PART, SYMBOL,
// CLASS, SUBCLASS, DESC, SYNTAX, EXAMPLE, PROTECTED, NOLIST), the .MODEL statement or the
// .SUBCKT ... .ENDS lines that follow are the model. False with a message on bad input.
bool ParseLibrarySource(const std::string& text, std::vector<BuiltModel>* models, std::string* error);
// Reads the catalog: "level|description|library" lines, "* Library version: x" names the version.
bool ParseCatalog(const std::string& text, std::vector<BuiltItem>* items, std::string* version, std::string* error);
// Writes QUORVELL.MXM, QUORVELL.MXA and the libraries' .KRX/.KRB files into folder.
bool WriteModelDatabase(const std::string& folder, const std::vector<BuiltItem>& items,
                        const std::vector<BuiltLibrary>& libraries, const std::string& version,
                        const std::string& symbolLibrary, std::string* error);
