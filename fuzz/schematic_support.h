// Shared by the fuzz targets of the schematic readers: a fresh document, as the editor makes one
// before a file is read.
#pragma once
#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/hierarchy.h"
#include "core/pages.h"
#include "core/titleblock.h"
#include "netlist/setup.h"
#include "probe/probe.h"

namespace fuzz {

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
