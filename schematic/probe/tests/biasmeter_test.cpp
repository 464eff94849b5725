// The bias meter's labels and values for a MOSFET, a BJT, a resistor and a voltage source, from
// tables filled as the bias file reader fills them.
#include "probe/biasmeter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "probe/biasdata.h"

namespace {

template <typename T>
void Fill(BiasTable<T>* table, std::initializer_list<T> entries) {
  table->entries = static_cast<T*>(AllocateMemory(static_cast<int>(sizeof(T) * entries.size()), 0));
  table->capacity = table->count = static_cast<int>(entries.size());
  int i = 0;
  for (const T& e : entries) table->entries[i++] = e;
}

class BiasMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBiasData();
    Fill(&gBiasData.nodes, {BiasNodeEntry{0.712345f, "b"}, BiasNodeEntry{6.5f, "out"}, BiasNodeEntry{2.25f, "g"}});
    Fill(&gBiasData.devices, {BiasDeviceEntry{1.5e-3f, 3.0f, "R1", 0}, BiasDeviceEntry{-2.0e-3f, 12.0f, "VCC", 0}});
    Fill(&gBiasData.transistors, {BiasTransistorEntry{{2.0e-3f, 1.25e-5f, -2.0125e-3f}, 5.5f, 0.65f, "Q1", 0},
                                  BiasTransistorEntry{{4.0e-4f, 0.0f, -4.0e-4f}, 3.25f, 1.75f, "M1", 0}});
    Fill(&gBiasData.powers, {BiasPowerEntry{1.1e-2f, "Q1", 0}, BiasPowerEntry{4.5e-3f, "R1", 0},
                             BiasPowerEntry{1.3e-3f, "M1", 0}});
  }
  void TearDown() override { FreeBiasData(); }
};

TEST_F(BiasMeterTest, TransistorPinsGiveTheirCurrentVoltageAndLabels) {
  struct Case {
    const char* device;
    int pin;
    const char* current;
    const char* voltage;
    const char* currentLabel;
    const char* voltageLabel;
  };
  const Case cases[] = {
      {"Q1", -1, "2mA", "5.5V", "IC", "VCE"},         {"Q1", 0, "2mA", "5.5V", "IC", "VCE"},
      {"Q1", 1, "12.5uA", "650mV", "IB", "VBE"},      {"Q1", 2, "-2.0125mA", "5.5V", "IE", "VCE"},
      {"M1", 0, "400uA", "3.25V", "ID", "VDS"},       {"M1", 1, "0A", "1.75V", "IG", "VGS"},
      {"m1", 2, "-400uA", "3.25V", "IS", "VDS"},      {"R1", -1, "1.5mA", "3V", "Current", "Voltage"},
      {"VCC", 0, "-2mA", "12V", "Current", "Voltage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " pin " + std::to_string(c.pin));
    char current[32], voltage[32];
    ASSERT_EQ(FormatDeviceBiasValues(c.device, c.pin, current, voltage, sizeof current), 1);
    EXPECT_STREQ(current, c.current);
    EXPECT_STREQ(voltage, c.voltage);
    EXPECT_STREQ(BiasCurrentLabel(c.device, c.pin), c.currentLabel);
    EXPECT_STREQ(BiasVoltageLabel(c.device, c.pin), c.voltageLabel);
  }
  char current[32], voltage[32];
  EXPECT_EQ(FormatDeviceBiasValues("M1", 3, current, voltage, sizeof current), 0);  // the bulk pin
  EXPECT_EQ(FormatDeviceBiasValues("C1", 0, current, voltage, sizeof current), 0);
  EXPECT_STREQ(current, "");
}

TEST_F(BiasMeterTest, PicksFillTheNodeDeviceAndPowerTexts) {
  // The base pin of Q1: node voltage, base current, VBE and the power.
  EXPECT_EQ(FillBiasMeterTexts(2, "b", "Q1", 1), 3);
  EXPECT_STREQ(gBiasMeterTexts.nodeCaption, "V(b)");
  EXPECT_STREQ(gBiasMeterTexts.nodeVoltage, "712.345mV");
  EXPECT_STREQ(gBiasMeterTexts.deviceCurrent, "12.5uA");
  EXPECT_STREQ(gBiasMeterTexts.deviceVoltage, "650mV");
  EXPECT_STREQ(gBiasMeterTexts.devicePower, "11mW");
  // The body of a resistor: no node, its current, voltage and power.
  EXPECT_EQ(FillBiasMeterTexts(2, "", "R1", -1), 2);
  EXPECT_STREQ(gBiasMeterTexts.nodeCaption, "");
  EXPECT_STREQ(gBiasMeterTexts.nodeVoltage, "");
  EXPECT_STREQ(gBiasMeterTexts.deviceCurrent, "1.5mA");
  EXPECT_STREQ(gBiasMeterTexts.devicePower, "4.5mW");
  // The bulk pin of a MOSFET: the node and the power only.
  EXPECT_EQ(FillBiasMeterTexts(2, "g", "M1", 3), 2);
  EXPECT_STREQ(gBiasMeterTexts.deviceCurrent, "");
  EXPECT_STREQ(gBiasMeterTexts.devicePower, "1.3mW");
  // A wire of a node the file does not hold: nothing but the caption.
  EXPECT_EQ(FillBiasMeterTexts(1, "n99", "", -1), 0);
  EXPECT_STREQ(gBiasMeterTexts.nodeCaption, "V(n99)");
  EXPECT_STREQ(gBiasMeterTexts.nodeVoltage, "");
  EXPECT_STREQ(gBiasMeterTexts.deviceCurrent, "");
}

}  // namespace
