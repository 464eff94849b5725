// Reference designators: the highest number in use per prefix letter, per circuit block and per
// sheet, the next free number for a placed part, and renumbering of the whole document.
#pragma once

struct PartRecord;

constexpr const char* DESIGNATOR_LETTERS = "BCDEFGHIJKLMNOQRSTUVWXZPAY";
constexpr int DESIGNATOR_SLOTS = 26;
constexpr int DESIGNATOR_SLOT_PIN = 23;

struct DesignatorCounters {
  int counter[DESIGNATOR_SLOTS];
};

void ClearDesignatorCounters(DesignatorCounters* counters);
void SaveDesignatorCountersToPage();
void LoadDesignatorCountersFromPage();
void RecomputeDesignatorCounters();
int GetDesignatorIndex(const PartRecord* part);
int GetReferenceNumber(const char* reference);
int GetNextDesignatorNumber(const PartRecord* part, int* slotOut);
void SetDesignatorCounter(int slot, int value);
void SetPartReferenceNumber(PartRecord* part, int number);
void RenumberAllParts();
void CopyDesignatorCountersToAllPages();
