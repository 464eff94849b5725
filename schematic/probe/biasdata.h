// The DC operating point the simulator leaves beside the netlist (extension OPB), read into four
// tables: node voltages, two-terminal device currents and voltages, transistor terminal values and
// device power. The sheet's bias display and the bias meter look names up here.
#pragma once
#include <cstdint>

struct BiasNodeEntry {
  float voltage;
  char name[64];
};
struct BiasDeviceEntry {
  float current;
  float voltage;
  char name[64];
  int flag;  // non-zero: drawn in the alert colour
};
struct BiasTransistorEntry {
  float current[3];  // pins 0, 1, 2: drain, gate, source or collector, base, emitter
  float voltage1;    // VDS or VCE
  float voltage2;    // VGS or VBE
  char name[64];
  int flag;
};
struct BiasPowerEntry {
  float power;
  char name[64];
  int flag;
};

// One value drawn on the sheet.
struct BiasAnnotation {
  int kind;    // 0 node voltage, 1 current, 2 power
  int alert;   // the record's flag word (0 for node voltages)
  int x, y;    // world position
  int halign;  // 0 left, 1 centre, 2 right
  int valign;  // 0 bottom, 1 baseline, 2 top
  int length;  // 0 = not drawn
  char text[16];
};

template <typename T>
struct BiasTable {
  T* entries = nullptr;
  int count = 0;
  int capacity = 0;  // 0 = nothing held
};

struct OpBiasData {
  BiasTable<BiasNodeEntry> nodes;
  BiasTable<BiasDeviceEntry> devices;
  BiasTable<BiasTransistorEntry> transistors;
  BiasTable<BiasPowerEntry> powers;
  int showVoltage = 0, showCurrent = 0, showPower = 0;  // kinds the annotation list was built for
  int loadState = 0;      // > 0 last load succeeded, 0 not tried, -1 failed and reported
  int reportMissing = 0;  // report a missing file (once)
  int listKey = -1;       // voltages shown + 2 x currents shown of the built list, -1 none
  BiasTable<BiasAnnotation> list;
};

extern OpBiasData gBiasData;

// Fixed sizes of the file's header and records.
constexpr int kBiasHeaderSize = 136;
constexpr int kBiasNodeRecord = 68;
constexpr int kBiasDeviceRecord = 76;
constexpr int kBiasTransistorRecord = 88;
constexpr int kBiasPowerRecord = 72;
constexpr int kBiasFileVersion = 300;

// Reads the current circuit's bias file (the netlist's name with the extension .OPB). 1 when read;
// 0 when there is no circuit name or file (silently), an outdated version (reported, tables kept)
// or a damaged file (reported, tables emptied).
int LoadBiasFile();
// The same for a named file.
int LoadBiasFileFrom(const char* path);
void InitBiasData();
void FreeBiasData();
void DeleteBiasDataFile();
// The path LoadBiasFile reads; empty when the circuit has no name.
void GetBiasFilePath(char* out, int size);

// Case-insensitive look-ups; null when absent.
const BiasNodeEntry* FindBiasNode(const char* name);
const BiasDeviceEntry* FindBiasDevice(const char* name);
const BiasTransistorEntry* FindBiasTransistor(const char* name);
const BiasPowerEntry* FindBiasPower(const char* name);

// A value with the given significant digits, its engineering suffix and the unit letter.
void FormatBiasValue(double value, int digits, const char* unit, char* out, int size);
