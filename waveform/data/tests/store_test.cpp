#include <cmath>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/storeview.h"
#include "test_support.h"

using namespace wv;

namespace {

std::int64_t FileBytes(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? st.st_size : -1;
}

class DataStoreTest : public StoreTest {};

TEST_F(DataStoreTest, RunsNumberSameNamesAndLookupsHonourSuffixCaseAndTypes) {
  const double a[] = {1, 2}, b[] = {3, 4}, c[] = {5, 6};
  DataVector* r1 = AddDataVector(a, 2, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, nullptr, -1);
  DataVector* r2 = AddDataVector(b, 2, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, nullptr, -1);
  DataVector* r3 = AddDataVector(c, 2, "v(1)", 0, ANALYSIS_TRANSIENT, 1, 0, nullptr, -1);
  DataVector* other = AddDataVector(c, 2, "V(1)", 0, ANALYSIS_TRANSIENT, 2, 0, nullptr, -1);  // other sub-kind
  ASSERT_TRUE(r1 && r2 && r3 && other);
  EXPECT_EQ(r1->run, 1);
  EXPECT_EQ(r2->run, 2);
  EXPECT_EQ(r3->run, 3);
  EXPECT_EQ(other->run, 1);
  EXPECT_EQ(FindDataVector("V(1)@2", 0, -1, -1, -1, 0), r2);
  EXPECT_EQ(FindDataVector("v(1)", 0, -1, -1, -1, 0), r1);
  EXPECT_EQ(FindDataVector("V(1)", 0, -1, -1, -1, 3), r3);
  EXPECT_EQ(FindVectorForRun(r1, 3), r3);
  EXPECT_EQ(FindNextSameNameVector(r1, nullptr), r1);
  EXPECT_EQ(FindNextSameNameVector(r1, r1), r2);
  EXPECT_EQ(FindNextSameNameVector(r1, r3), nullptr);
  EXPECT_EQ(FindNextSameNameVector(r1, other), nullptr);  // not one of them
  EXPECT_EQ(Values(r2), (std::vector<double>{3, 4}));

  // Type 0 is found by any search; AC also finds NOISE and DISTORTION.
  DataVector* any = AddDataVector(a, 2, "RUN#", 0, ANALYSIS_OTHER, 0, 0, nullptr, -1);
  DataVector* noise = AddDataVector(a, 2, "ONOISE", 0, ANALYSIS_NOISE, 1, 0, nullptr, -1);
  DataVector* disto = AddDataVector(a, 2, "HD2", 0, ANALYSIS_DISTORTION, 1, 0, nullptr, -1);
  EXPECT_EQ(FindDataVector("RUN#", 0, ANALYSIS_AC, -1, -1, 0), any);
  EXPECT_EQ(FindDataVector("ONOISE", 0, ANALYSIS_AC, -1, -1, 0), noise);
  EXPECT_EQ(FindDataVector("HD2", 0, ANALYSIS_AC, -1, -1, 0), disto);
  EXPECT_EQ(FindDataVector("HD2", 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr);
  EXPECT_EQ(FindDataVector("V(1)", 0, ANALYSIS_TRANSIENT, 1, 1, 0), nullptr);  // complex filter

  std::string longName(70, 'N');
  DataVector* cut = AddDataVector(a, 2, longName.c_str(), 0, 2, 0, 0, nullptr, -1);
  EXPECT_EQ(std::string(cut->name), longName.substr(0, 63));
  EXPECT_EQ(gDataClasses[0].typesPresent, 4);
  EXPECT_EQ(gDataVectorCount, 8);
}

TEST_F(DataStoreTest, MaxRunCountsOnlyVectorsWithAnXVector) {
  const double v[] = {0, 1};
  for (int run = 0; run < 3; ++run) {
    DataVector* x = AddDataVector(v, 2, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    AddDataVector(v, 2, "V(OUT)", 0, ANALYSIS_TRANSIENT, 1, 0, x, -1);
  }
  EXPECT_EQ(gDataClasses[0].maxRun[ANALYSIS_TRANSIENT], 3);
  EXPECT_EQ(gDataClasses[0].maxPoints[ANALYSIS_TRANSIENT], 2);
  EXPECT_EQ(gDataClasses[0].maxRun[ANALYSIS_AC], 1);
}

TEST_F(DataStoreTest, SplitRunSuffixCases) {
  struct Case { const char* name; int run; const char* base; };
  const Case cases[] = {{"I(R1)@10001", 0, "I(R1)"}, {"N1@2@7", 7, "N1@2"}, {"V(OUT)@3", 3, "V(OUT)"},
                        {"V(OUT)", 0, "V(OUT)"},     {"X@", 0, "X"},        {"X@-2", 0, "X"}};
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(SplitRunSuffix(c.name, out), c.run) << c.name;
    EXPECT_STREQ(out, c.base) << c.name;
  }
}

TEST_F(DataStoreTest, ComplexValuesRoundTripAndSourceNames) {
  const double pairs[] = {1, -1, 2, -2, 3, -3};
  EXPECT_EQ(AddSourceFileName("run A", 0), 1);
  DataVector* z = AddDataVector(pairs, 3, "V(2)", 0, ANALYSIS_AC, 1, 1, nullptr, -1);
  EXPECT_EQ(AddSourceFileName("RUN a", 0), 1);  // same name, any case
  EXPECT_EQ(AddSourceFileName("run B", 0), 2);
  DataVector* y = AddDataVector(pairs, 1, "V(3)", 0, ANALYSIS_AC, 1, 0, nullptr, -1);
  AddSourceFileName("", 0);
  DataVector* none = AddDataVector(pairs, 1, "V(4)", 0, ANALYSIS_AC, 1, 0, nullptr, -1);
  ASSERT_TRUE(z && y && none);
  EXPECT_EQ(ComplexValues(z), (std::vector<std::pair<double, double>>{{1, -1}, {2, -2}, {3, -3}}));
  EXPECT_STREQ(GetVectorSourceName(z), "run A");
  EXPECT_STREQ(GetVectorSourceName(y), "run B");
  EXPECT_EQ(GetVectorSourceName(none), nullptr);
  EXPECT_EQ(FindRunOfSourceFile(0, ANALYSIS_AC, "run b"), 0);  // no vector with an X vector
  // Growing past 128 names keeps every earlier slot.
  for (int i = 0; i < 300; ++i) AddSourceFileName(("S" + std::to_string(i)).c_str(), 1);
  EXPECT_EQ(AddSourceFileName("S5", 1), 6);
  EXPECT_EQ(gDataClasses[1].sourceCapacity, 384);
}

// Vectors kept among the rows of their plot get a column when first read, the X vector's with
// it: the values the rows hold, real and complex, and a column of a huge page or more starts on a
// huge-page boundary of its file (the kernel keeps it in huge pages only there), whatever room
// lies before it.
TEST_F(DataStoreTest, ColumnsMadeFromRowsHoldTheirValuesAndBigOnesStartOnAHugePage) {
  constexpr std::int64_t kHuge = 2 << 20;
  for (int points : {1000, static_cast<int>(kHuge / 8) + 777}) {
    SCOPED_TRACE(points);
    const std::string n = std::to_string(points);
    // Rows of TIME, a real V(A) and a complex V(B), after a few bytes that leave the end of the
    // file off any boundary.
    std::vector<double> rows(static_cast<std::size_t>(points) * 4);
    for (int i = 0; i < points; ++i) {
      rows[4 * i] = i * 1e-9;
      rows[4 * i + 1] = std::sin(i * 0.01);
      rows[4 * i + 2] = i;
      rows[4 * i + 3] = -0.5 * i;
    }
    ASSERT_GE(ReserveClassFileSpace(0, 24), 0);
    const std::int64_t rowsPos = ReserveClassFileSpace(0, static_cast<std::int64_t>(rows.size()) * 8);
    ASSERT_EQ(WriteClassFileAt(0, rowsPos, rows.data(), static_cast<std::int64_t>(rows.size()) * 8), 1);
    DataVector* time = AddRowsDataVector(rowsPos, 32, 0, points, ("TIME" + n).c_str(), 0, ANALYSIS_TRANSIENT, 0, 0, nullptr);
    DataVector* a = AddRowsDataVector(rowsPos, 32, 8, points, ("V(A" + n + ")").c_str(), 0, ANALYSIS_TRANSIENT, 1, 0, time);
    DataVector* b = AddRowsDataVector(rowsPos, 32, 16, points, ("V(B" + n + ")").c_str(), 0, ANALYSIS_TRANSIENT, 1, 1, time);
    ASSERT_TRUE(time && a && b);
    const std::vector<double> as = Values(a);
    EXPECT_EQ(time->rowBytes, 0);  // made along with V(A)
    const std::vector<double> ts = Values(time);
    const auto bs = ComplexValues(b);
    ASSERT_EQ(as.size(), static_cast<std::size_t>(points));
    ASSERT_EQ(bs.size(), static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
      ASSERT_EQ(ts[i], rows[4 * i]) << i;
      ASSERT_EQ(as[i], rows[4 * i + 1]) << i;
      ASSERT_EQ(bs[i], std::make_pair(rows[4 * i + 2], rows[4 * i + 3])) << i;
    }
    for (DataVector* v : {time, a, b}) {
      const std::int64_t bytes = static_cast<std::int64_t>(points) * (v->complex ? 16 : 8);
      std::int64_t at = -1;
      ASSERT_GE(ClassFileAt(0, v->filePos, bytes, &at), 0) << v->name;
      if (bytes >= kHuge) {
        EXPECT_EQ(at % kHuge, 0) << v->name;
      }
    }
  }
  EXPECT_FALSE(boxes.Saw("Cannot")) << boxes.All();
}

TEST_F(DataStoreTest, TooManyClassesAreCutToNine) {
  EXPECT_EQ(SetDataClassCount(12), 1);
  EXPECT_EQ(gDataClassCount, 9);
  EXPECT_TRUE(boxes.Saw("Too many data classes specified: 12"));
  EXPECT_EQ(InitDataClass(9, 0), 0);
  EXPECT_TRUE(boxes.Saw("Invalid data class index"));
  EXPECT_EQ(AddDataVector(nullptr, 1, "X", 9, 0, 0, 0, nullptr, -1), nullptr);
  const double v[] = {1};
  EXPECT_EQ(AddDataVector(v, 1, "X", 0, 0, 0, 0, nullptr, -1), nullptr);  // class without its file yet
  EXPECT_TRUE(boxes.Saw("Cannot save waveform data to temporary file"));
  EXPECT_EQ(InitDataClass(0, 0), 1);
  // An analysis type outside the counters is refused, not counted past the table.
  EXPECT_EQ(AddDataVector(v, 1, "X", 0, 10, 0, 0, nullptr, -1), nullptr);
  EXPECT_EQ(AddDataVector(v, 1, "X", 0, -1, 0, 0, nullptr, -1), nullptr);
}

TEST_F(DataStoreTest, ClearingEmptiesCountersAndGivesTheFileSpaceBack) {
  std::vector<double> big(100000, 1.5);
  DataVector* x = AddDataVector(big.data(), 100000, "TIME", 0, 2, 0, 0, nullptr, -1);
  AddDataVector(big.data(), 100000, "V(1)", 0, 2, 1, 0, x, -1);
  std::string file = gDataClasses[0].tempFileName;
  EXPECT_EQ(FileBytes(file.c_str()), 1600000);
  ASSERT_EQ(ClearDataClass(0), 1);
  EXPECT_EQ(gDataClasses[0].count, 0);
  EXPECT_EQ(gDataVectorCount, 0);
  EXPECT_EQ(gDataClasses[0].typesPresent, 0);
  for (int t = 0; t < ANALYSIS_SLOTS; ++t) {
    EXPECT_EQ(gDataClasses[0].typeCount[t], 0);
    EXPECT_EQ(gDataClasses[0].maxRun[t], 1);
    EXPECT_EQ(gDataClasses[0].maxPoints[t], 0);
  }
  // The next data are written over the old ones: the file does not grow.
  const double again[] = {7, 8};
  DataVector* v = AddDataVector(again, 2, "V(1)", 0, 2, 1, 0, nullptr, -1);
  EXPECT_EQ(v->run, 1);
  EXPECT_EQ(v->filePos, 0);
  EXPECT_EQ(Values(v), (std::vector<double>{7, 8}));
  EXPECT_EQ(FileBytes(file.c_str()), 1600000);
  // Clearing again gives back what the small data did not need.
  ASSERT_EQ(ClearDataClass(0), 1);
  EXPECT_EQ(FileBytes(file.c_str()), 16);
}

TEST_F(DataStoreTest, DeletingKeepsListsAndCountersConsistent) {
  const double v[] = {1, 2};
  DataVector* x = AddDataVector(v, 2, "FREQ", 0, ANALYSIS_AC, 0, 0, nullptr, -1);
  DataVector* a = AddDataVector(v, 2, "V(1)", 0, ANALYSIS_AC, 1, 0, x, -1);
  DataVector* t = AddDataVector(v, 2, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  EXPECT_EQ(DeleteDataVector(a), 1);
  EXPECT_EQ(gDataClasses[0].typeCount[ANALYSIS_AC], 1);
  EXPECT_EQ(gDataClasses[0].count, 2);
  EXPECT_EQ(FindDataVector("V(1)", 0, -1, -1, -1, 0), nullptr);
  EXPECT_EQ(x->next, t);
  EXPECT_EQ(t->prev, x);
  // The only AC vector left goes through the analysis removal: result 0, type gone.
  EXPECT_EQ(DeleteDataVector(x), 0);
  EXPECT_EQ(gDataClasses[0].typeCount[ANALYSIS_AC], 0);
  EXPECT_EQ(gDataClasses[0].typesPresent, 1);
  EXPECT_EQ(gDataClasses[0].head, t);
  EXPECT_EQ(gDataClasses[0].tail, t);
  EXPECT_EQ(t->prev, nullptr);
  EXPECT_EQ(gDataVectorCount, 1);
  EXPECT_EQ(DeleteDataVector(nullptr), 0);
  // The class's last vector is the only one of its type: it goes with its type.
  EXPECT_EQ(DeleteDataVector(t), 0);
  EXPECT_EQ(gDataClasses[0].count, 0);
  EXPECT_EQ(gDataClasses[0].head, nullptr);
}

// A vector made again and again (an expression worked out anew after each edit) must not grow
// the class file: the values of a deleted vector that were the last in the file give their room
// back, but only where nothing still reads them.
TEST_F(DataStoreTest, TheLastValuesOfADeletedVectorGiveTheirRoomBack) {
  const std::vector<double> x(kMapVectorPoints, 1.0), y(kMapVectorPoints, 2.0);
  struct Case {
    const char* what;
    bool sharedValues;  // another vector registered on the deleted one's values
    bool mapped;        // the deleted one's values mapped while it goes
    bool last;          // its values the last in the file
  };
  const Case cases[] = {
      {"last, alone", false, false, true},
      {"another vector after it", false, false, false},
      {"its values shared", true, false, true},
      {"its values still mapped", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ClearDataClass(0), 1);
    DataVector* time = AddDataVector(x.data(), kMapVectorPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    DataVector* v = AddDataVector(y.data(), kMapVectorPoints, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    ASSERT_TRUE(time && v);
    const std::int64_t at = v->filePos;
    DataVector* sharer = c.sharedValues ? AddStoredDataVector(at, kMapVectorPoints, "V(2)", 0, ANALYSIS_TRANSIENT, 1, 0, time) : nullptr;
    if (!c.last) AddDataVector(y.data(), 10, "V(3)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    const double* mapped = c.mapped ? MapVectorValues(v) : nullptr;
    if (c.mapped) {
      ASSERT_NE(mapped, nullptr);
    }
    const std::int64_t end = gDataClasses[0].fileEnd;
    ASSERT_EQ(DeleteDataVector(v), 1);
    const bool givenBack = c.last && !c.sharedValues && !c.mapped;
    EXPECT_EQ(gDataClasses[0].fileEnd, givenBack ? at : end);
    // The next values go where the deleted ones were only when their room was given back.
    const std::vector<double> z(kMapVectorPoints, 3.0);
    DataVector* next = AddDataVector(z.data(), kMapVectorPoints, "V(4)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->filePos, givenBack ? at : end);
    if (sharer) {
      EXPECT_EQ(Values(sharer), y);
    }
    if (mapped) {
      EXPECT_EQ(mapped[0], 2.0);
      EXPECT_EQ(mapped[kMapVectorPoints - 1], 2.0);
      ReleaseMappedVector(mapped);
    }
  }
}

TEST_F(DataStoreTest, AFailedValueWriteCapsTheClass) {
  const double v[] = {1, 2};
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(AddDataVector(v, 2, "V", 1, 2, 1, 0, nullptr, -1));
  // The class file can no longer be written (as on a full disk): swap in a read-only handle.
  DataClass& c = gDataClasses[1];
  int readOnly = open(c.tempFileName, O_RDONLY);
  ASSERT_GE(readOnly, 0);
  close(c.file);
  c.file = readOnly;
  EXPECT_EQ(AddDataVector(v, 2, "W", 1, 2, 1, 0, nullptr, -1), nullptr);
  EXPECT_TRUE(boxes.Saw("Cannot save waveform data to temporary file"));
  EXPECT_EQ(c.count, 5);
  EXPECT_EQ(AddDataVector(v, 2, "W", 1, 2, 1, 0, nullptr, -1), nullptr);
  EXPECT_TRUE(boxes.Saw("Number of data vectors exceed limit of 5"));
}

TEST_F(DataStoreTest, ShortReadsAreFailuresNotValues) {
  const double v[] = {1, 2, 3};
  DataVector* a = AddDataVector(v, 3, "A", 0, 2, 1, 0, nullptr, -1);
  ASSERT_EQ(ftruncate(gDataClasses[0].file, 16), 0);  // the file lost its last value
  std::vector<double> out(3, -1);
  EXPECT_EQ(ReadVectorData(a, out.data()), 0);
  EXPECT_TRUE(boxes.Saw("Cannot read data from scratch file"));
}

TEST_F(DataStoreTest, TemporaryFilesAreGoneAfterRelease) {
  const double v[] = {1, 2};
  AddDataVector(v, 2, "A", 0, 2, 1, 0, nullptr, -1);
  std::vector<std::string> files;
  for (int c = 0; c < gDataClassCount; ++c) {
    files.push_back(gDataClasses[c].tempFileName);
    EXPECT_EQ(files.back().rfind(dir.string(), 0), 0u) << "class files go to the data folder first";
    EXPECT_GE(FileBytes(files.back().c_str()), 0);
  }
  ASSERT_NE(CreateScratchFile(0), nullptr);
  std::string scratch = gScratchFileNames[0];
  DeleteScratchFile(0);
  EXPECT_LT(FileBytes(scratch.c_str()), 0);
  DestroyAllWaveformData();
  EXPECT_EQ(gDataClassCount, 0);
  for (const auto& f : files) EXPECT_LT(FileBytes(f.c_str()), 0) << f;
  EXPECT_TRUE(fs::is_empty(dir));
}

// Temporary data files are opened once, when they are made (O_EXCL), and used through that
// descriptor: a name looked up again could by then be another user's file or a link. The folder
// is watched for every open of a KVW file.
TEST_F(DataStoreTest, TemporaryFilesAreOpenedOnceWhenMade) {
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes are watched too: the queue merges two like events in a row.
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN | IN_CREATE | IN_CLOSE), 0);
  auto opens = [&] {
    int count = 0;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t n = read(watch, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if ((e->mask & IN_OPEN) && e->len > 0 && std::string(e->name).rfind("KVW", 0) == 0) ++count;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return count;
  };
  opens();  // what SetUp made
  ASSERT_EQ(InitDataClass(1, 0), 1);
  EXPECT_EQ(opens(), 1) << "the class file was opened again by name";
  ASSERT_NE(CreateScratchFile(1), nullptr);
  EXPECT_EQ(opens(), 1) << "the scratch file was opened again by name";
  DeleteScratchFile(1);
  close(watch);
}

// A class whose file is gone never opens a file under its old name: a link planted there leads
// no values into another file.
TEST_F(DataStoreTest, AClassFileIsNeverOpenedAgainByName) {
  DataClass& c = gDataClasses[3];
  std::string name = c.tempFileName;
  ASSERT_FALSE(name.empty());
  close(c.file);
  c.file = -1;
  unlink(name.c_str());
  std::ofstream(Path("victim.txt")) << "precious";
  fs::create_symlink(Path("victim.txt"), name);
  const double v[] = {1, 2};
  EXPECT_EQ(AddDataVector(v, 2, "V", 3, 2, 1, 0, nullptr, -1), nullptr);
  std::ifstream in(Path("victim.txt"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious");
  fs::remove(name);
}

TEST_F(DataStoreTest, WithoutADataFolderClassFilesGoToTheSystemTemporaryFolder) {
  const double v[] = {1};
  AddDataVector(v, 1, "A", 2, 2, 1, 0, nullptr, -1);
  AddDataVector(v, 1, "B", 3, 2, 1, 0, nullptr, -1);
  std::string old = gDataClasses[2].tempFileName;
  gDataFolder[0] = '\0';
  ASSERT_EQ(InitDataClass(2, 0), 1);  // set up again: its vector and old file are gone
  EXPECT_EQ(gDataVectorCount, 1);
  EXPECT_LT(FileBytes(old.c_str()), 0);
  char temp[260];
  ASSERT_TRUE(GetSystemTempFolder(temp, sizeof temp));
  EXPECT_EQ(std::string(gDataClasses[2].tempFileName).rfind(temp, 0), 0u);
}

TEST_F(DataStoreTest, ManyVariablesRegisterWithRunsAndLookupsIntact) {
  // 100,000 names, each twice: the second of each is run 2 and is found by its suffix.
  const double v[] = {0, 1};
  DataVector* x = AddDataVector(v, 2, "TIME", 0, 2, 0, 0, nullptr, -1);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 100000; ++i)
      ASSERT_TRUE(AddDataVector(nullptr, 2, ("V(N" + std::to_string(i) + ")").c_str(), 0, 2, 1, 0, x, 0));
  DataVector* second = FindDataVector("v(n99999)@2", 0, 2, -1, -1, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->run, 2);
  EXPECT_EQ(gDataClasses[0].maxRun[2], 2);
  EXPECT_EQ(gDataClasses[0].count, 200001);
  EXPECT_EQ(FindDataVector("V(N5)", 0, 2, -1, -1, 0)->run, 1);
}

TEST_F(DataStoreTest, ReservedCopyNamesSkipExistingFiles) {
  std::string base = Path("run.SAV");
  Write("run.SAV.0.TMP", "x");
  char name[600];
  ASSERT_EQ(ReserveTemporaryCopyName(base.c_str(), name, sizeof name), 1);
  EXPECT_EQ(std::string(name), base + ".1.TMP");
  EXPECT_EQ(FileBytes(name), 0);
}

}  // namespace
