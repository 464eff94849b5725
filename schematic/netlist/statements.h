// Part statements: one SPICE statement per part, expanded from the part's template (or a default
// one chosen by its device letter), or written from an independent source's option list.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct PartRecord;

constexpr int STATEMENT_BUFFER_SIZE = 5000;
constexpr int MAX_TEMPLATE_TOKENS = 512;

struct TemplateToken {
  std::string text;
  bool blank;  // a blank follows the token
};

// The statement template of a part: its tokens (at most 512).
struct PartNetlistTemplate {
  std::vector<TemplateToken> tokens;
};

// Splits a template text into tokens: a blank ends a token (flagged as followed by a blank), a
// '%' ends one and starts the next; empty tokens and a lone "%" are dropped.
void SplitPartTemplate(const char* text, PartNetlistTemplate* out);
int BuildDefaultTemplate(const PartRecord* part, PartNetlistTemplate* out);
// 1 with the statement in buffer (cut short after an error message when it outgrew the buffer),
// 0 when the part has no statement.
int ExpandPartTemplate(const PartRecord* part, char* buffer, size_t size);
// 1 when the part is an independent source written from its options (also after a broken
// function block, which is marked in the netlist), 0 when its template is to be used.
int WriteSourceStatement(FILE* stream, const PartRecord* part);
