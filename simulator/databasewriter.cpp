// The model database reader of the schematic parts as the bridge's source of database models.
#include "parts/modeldb/modeldb.h"
#include "simulator/databasemodels.h"

namespace sim {

namespace {

// Protected models are written as text too: this is the simulator the protected notice keeps them for.
int WriteDatabaseModel(const char* folder, const char* library, const char* model, int position, FILE* stream) {
  return IncludeLibraryModel(folder, "", model, library, position, stream, 1);
}

}  // namespace

void UseModelDatabaseReader() { gDatabaseModelWriter = WriteDatabaseModel; }

}  // namespace sim
