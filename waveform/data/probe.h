// The PROBE data reader: binary simulator data of every layout, registered in one pass with only
// the sweep vectors stored, every other variable loaded from its block when first read.
#pragma once
#include <cstdint>
#include <cstdio>

#include "data/store.h"

constexpr int MAX_PROBE_SOURCES = 100;

struct ProbeSource {
  char* fileName;
  char* tempCopyName;
  std::int16_t version;
  std::int16_t nameLength;
  std::int32_t valueSize;
};

extern ProbeSource gProbeSources[MAX_PROBE_SOURCES + 1];  // entries 1..100
extern int gProbeSourceCount;
extern char gRunTag[32];
// The most X values one block may hold; a longer block of the current layout is offered for
// decimation (lowered in tests).
extern long long gProbeMaxBlockPoints;

int ReadProbeFile(const char* fileName);
int LoadProbeVector(DataVector* vector, const char* displayName);
// Loads several registered vectors; vectors of one block are gathered in one pass over it.
// Returns how many were loaded.
int LoadProbeVectors(DataVector* const* vectors, int count);
DataVector* RegisterProbeVector(int analysisType, const char* name, int pointCount, DataVector* xVector,
                                std::int64_t blockPosition);
int ReadFloats(float* buffer, int n, std::FILE* stream);
// Registers the PROBE file of a data file or run as the next source (SetOutputFileNames does it).
int RegisterProbeSource(const char* fileName);
void ResetProbeSources();
