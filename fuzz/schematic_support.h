// Shared by the fuzz targets of the schematic readers: the editor's tables made once, and a fresh
// document, as the editor makes one before a file is read.
#pragma once
#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/hierarchy.h"
#include "core/pages.h"
#include "core/titleblock.h"
#include "fuzz_support.h"
#include "netlist/setup.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

namespace fuzz {

// For LLVMFuzzerInitialize: the answering hook, the page and symbol tables and the setup records.
inline void SetupSchematicEditor() {
  Setup();
  InitPageTables();
  InitSymbolTable(0);
  InitSimulationSetup();
}

inline void FreshDocument() {
  ClearDocument();
  ResetDocumentContext();
  ResetSimulationSetup();
  ClearTitleBlock();
  SavePageLists(0);
  gIsHierarchyDocument = 0;
  gBlockFileDocument = 0;
  gDocumentModified = 0;
  gShowBiasVoltage = gShowBiasCurrent = gShowBiasPower = 0;
}

}  // namespace fuzz
