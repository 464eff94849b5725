// Audio wave files: files built byte by byte from the RIFF layout, damaged ones, and the writer's
// files read by Python's wave module.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "data/names.h"
#include "data/wavefile.h"
#include "platform/files.h"
#include "platform/mmsystem.h"
#include "test_support.h"
#include "viewer/plots.h"
#include "viewer/settings.h"
#include "viewer/traces.h"

using namespace wv;

namespace {

// Emits the low byte first, the order RIFF uses for its numbers: Le(44100, 4) gives 44 AC 00 00 in
// hex. At most 4 bytes may be asked for, since v has 32 bits and a larger shift is undefined.
std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return s;
}

// The defaults describe a valid 8-bit mono PCM file at 8000 Hz, so a test sets just the fields it
// is about. A negative dataSize or riffSize lets Wave compute the true one; zero or more is
// written as given, even when it contradicts the contents.
struct WaveSpec {
  int format = 1, channels = 1, rate = 8000, bits = 8;
  std::string data;
  std::int64_t dataSize = -1;  // as declared; -1: the real size
  std::int64_t riffSize = -1;
  // Both the declared and the real length of the format chunk, because Wave cuts or pads the chunk
  // to this size.
  int fmtSize = 16;
};

// With a 16-byte format chunk the layout is fixed: WAVE at offset 8, the format tag at 12, its
// size at 16, its fields from 20, the data tag at 36, its size at 40 and samples from 44. The
// damaged-file cases patch bytes at these offsets, so a change of layout here must be carried over
// to them.
std::string Wave(const WaveSpec& w) {
  std::string fmt = Le(static_cast<std::uint32_t>(w.format), 2) + Le(static_cast<std::uint32_t>(w.channels), 2) +
                    Le(static_cast<std::uint32_t>(w.rate), 4) +
                    Le(static_cast<std::uint32_t>(w.rate * w.channels * w.bits / 8), 4) +
                    Le(static_cast<std::uint32_t>(w.channels * w.bits / 8), 2) + Le(static_cast<std::uint32_t>(w.bits), 2);
  fmt.resize(static_cast<std::size_t>(std::max(w.fmtSize, 0)), '\0');
  std::uint32_t dataSize = static_cast<std::uint32_t>(w.dataSize >= 0 ? w.dataSize : static_cast<std::int64_t>(w.data.size()));
  std::string body = "WAVE" + std::string("fmt ") + Le(static_cast<std::uint32_t>(w.fmtSize), 4) + fmt + "data" +
                     Le(dataSize, 4) + w.data;
  // The RIFF size counts what follows the size field itself, which is why the body alone is
  // measured: 8 data bytes give 4 + 8 + 16 + 8 + 8 = 44 in a 52-byte file.
  std::uint32_t riff = static_cast<std::uint32_t>(w.riffSize >= 0 ? w.riffSize : static_cast<std::int64_t>(body.size()));
  return "RIFF" + Le(riff, 4) + body;
}

class WaveFileTest : public StoreTest {
 protected:
  // Traces, cached data, X limits and the last file name are globals that outlive a test, so they
  // are reset here before the base class does its own cleaning up.
  void TearDown() override {
    ClearTraceList();
    FreeTraceDataCache();
    gXAxis.fixedLimits = 0;
    gLastWaveFile[0] = '\0';
    StoreTest::TearDown();
  }
  DataVector* Find(const char* name) { return FindDataVector(name, 1, -1, -1, -1, 0); }
  std::string Save(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    return Path(name);
  }
  // Returns two lines: channels, sample width, rate, frame count and compression type, then the
  // sample bytes in decimal. Error output is merged in, so a Python failure appears in the message
  // of the failed check. The single quotes around the file name matter: one test passes a name
  // with dollar signs, which the shell would otherwise expand.
  static std::string Python(const std::string& file) {
    std::string command =
        "python3 -c \"import wave,sys\nw=wave.open(sys.argv[1])\nprint(w.getnchannels(), w.getsampwidth(), "
        "w.getframerate(), w.getnframes(), w.getcomptype())\nprint(' '.join(str(b) for b in "
        "w.readframes(w.getnframes())))\" '" + file + "' 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    std::string out;
    char b[65536];
    while (p && std::fgets(b, sizeof b, p)) out += b;
    if (p) pclose(p);
    return out;
  }
  // X is added first because the Y vector is given a pointer to it.
  TraceItem* Trace(const std::vector<double>& xs, const std::vector<double>& ys) {
    DataVector* x = AddDataVector(xs.data(), static_cast<int>(xs.size()), "TIME", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    DataVector* y = AddDataVector(ys.data(), static_cast<int>(ys.size()), "V(OUT)", 1, ANALYSIS_TRANSIENT, 0, 0, x, -1);
    return AddTrace(y, "V(OUT)", 0);
  }
};

TEST_F(WaveFileTest, EightAndSixteenBitMonoFilesReadAsTransientData) {
  WaveSpec w8;
  // The explicit length keeps the zero byte and what follows; without it the string would end
  // after two characters.
  w8.data = std::string("\x7f\xff\x00\x80", 4);
  std::string file = Save("a.wav", Wave(w8));
  ASSERT_EQ(ReadWaveFile(file.c_str()), 4) << boxes.All();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "WAVEFILE: " + file +
                                    "\nFormat Type: \tPCM Mono\nChannel Numbers: \t1\nSample Rate: \t8000 Hz\n"
                                    "Bits Per Sample: \t8\nNumber Samples: \t4\nAudio Length: \t0.0005 secs\n");
  DataVector* audio = Find("VAUDIO");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->analysisType, ANALYSIS_TRANSIENT);
  // Eight-bit samples read as (byte - 127) / 128: 127 gives 0, 255 gives 1, 0 gives -127/128 =
  // -0.9921875 and 128 gives 1/128.
  EXPECT_EQ(Values(audio), (std::vector<double>{0.0, 1.0, -0.9921875, 1.0 / 128}));
  ASSERT_NE(audio->xVector, nullptr);
  EXPECT_STREQ(audio->xVector->name, "TIME");
  std::vector<double> t = Values(audio->xVector);
  EXPECT_EQ(t[0], 0);
  EXPECT_DOUBLE_EQ(t[3], 3.0 / 8000);
  ClearAllDataClasses();

  WaveSpec w16;
  w16.bits = 16;
  w16.rate = 44100;
  // Sixteen-bit samples are signed and divided by 32768: 0x8000 is -32768 and gives -1, 0x4000
  // gives 0.5, and 0xffff is -1 and gives -1/32768.
  w16.data = Le(0x8000, 2) + Le(0x4000, 2) + Le(0xffff, 2) + "\x01";  // the odd last byte is no sample
  w16.dataSize = 1000;  // the chunk claims more than the file holds: the samples there are kept
  ASSERT_EQ(ReadWaveFile(Save("b.wav", Wave(w16)).c_str()), 3) << boxes.All();
  EXPECT_EQ(Values(Find("VAUDIO")), (std::vector<double>{-1.0, 0.5, -1.0 / 32768}));
  // The information box shows the declared size, 1000 / 2 = 500 samples, although three were read.
  EXPECT_TRUE(boxes.Saw("Number Samples: \t500\n"));

  // Through the open: the file read last is remembered for playing.
  ClearAllDataClasses();
  SetOutputFileNames(file.c_str(), -1);
  EXPECT_EQ(LoadDataFile(-1, 1), 4);
  EXPECT_STREQ(gLastWaveFile, file.c_str());
}

TEST_F(WaveFileTest, BadFilesSayWhatIsWrongAndStoreNothing) {
  // Starts from a valid file of eight samples and applies one case's change, so the expected
  // message can be traced to that change.
  auto with = [](auto change) {
    WaveSpec w;
    w.data = std::string(8, '\x80');
    change(w);
    return Wave(w);
  };
  // infoFirst marks files whose header is complete enough for the information box to appear before
  // the refusal, which makes two boxes instead of one. Cutting the file at 28 bytes ends it 8
  // bytes into the format fields; writing 4000 at offset 16 declares a format chunk longer than
  // the file.
  const struct { const char* what; std::string bytes; const char* message; bool infoFirst; } cases[] = {
      {"stereo", with([](WaveSpec& w) { w.channels = 2; }), "Wavefile format not supported or bad", true},
      {"not PCM", with([](WaveSpec& w) { w.format = 3; w.bits = 32; }), "Wavefile format not supported or bad", true},
      {"no sample rate", with([](WaveSpec& w) { w.rate = 0; }), "Wavefile format not supported or bad", true},
      {"24-bit samples", with([](WaveSpec& w) { w.bits = 24; }), "Cannot read input wavefile", true},
      {"no bits", with([](WaveSpec& w) { w.bits = 0; }), "Cannot read input wavefile", true},
      {"8-bit data past the end", with([](WaveSpec& w) { w.dataSize = 0x7ffffff0; }), "Cannot read input wavefile", true},
      {"short format chunk", with([](WaveSpec& w) { w.fmtSize = 10; }), "Input wavefile bad format: FMT chunk too small", false},
      {"not RIFF", "RIFX" + with([](WaveSpec&) {}).substr(4), "Cannot read wavefile: EOF, RIFF not found", false},
      {"not WAVE", with([](WaveSpec&) {}).replace(8, 4, "AVI "), "Cannot read wavefile: file is not WAVE", false},
      {"no format chunk", with([](WaveSpec&) {}).replace(12, 4, "LIST"), "Input wavefile bad format: no FMT chunk", false},
      {"no data chunk", with([](WaveSpec&) {}).replace(36, 4, "junk"), "Input wavefile bad format: data chunk not found", false},
      {"format chunk cut short", with([](WaveSpec&) {}).substr(0, 28), "Cannot read wavefile: PCM size, possible truncated file", false},
      {"format chunk past the end", with([](WaveSpec& w) { w.fmtSize = 16; }).replace(16, 4, Le(4000, 4)),
       "Cannot read wavefile: possible truncated file", false},
      {"empty file", "", "Cannot read wavefile: EOF, RIFF not found", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    EXPECT_EQ(ReadWaveFile(Save("bad.wav", c.bytes).c_str()), 0);
    // An assertion that stops the test, because the next checks take the last box and there must
    // be one.
    ASSERT_EQ(boxes.seen.size(), c.infoFirst ? 2u : 1u) << boxes.All();
    EXPECT_EQ(boxes.seen.back().text, c.message);
    EXPECT_EQ(boxes.seen.back().caption, "Kelvane - Warning");
    EXPECT_EQ(gDataClasses[1].count, 0);
  }
  boxes.seen.clear();
  std::string stereo = Save("s.wav", with([](WaveSpec& w) { w.channels = 2; }));
  ReadWaveFile(stereo.c_str());
  // The information box describes the stereo file correctly even though the read is then refused.
  EXPECT_NE(boxes.seen[0].text.find("Format Type: \tPCM Stereo\nChannel Numbers: \t2\n"), std::string::npos);
  boxes.seen.clear();
  EXPECT_EQ(ReadWaveFile(Path("missing.wav").c_str()), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open audio wavefile:\n" + Path("missing.wav")));
}

TEST_F(WaveFileTest, WrittenFilesAreReadByPythonsWaveModule) {
  gWaveFileSampleRate = 22000;
  // A 1 ms trace at 22000 samples per second gives 23 samples.
  ASSERT_NE(Trace({0, 1e-3}, {0, 1}), nullptr);
  std::string ramp = Path("ramp.wav");
  // A link planted under the name of the file in the making leads nowhere.
  Write("victim.txt", "precious");
  fs::create_symlink(Path("victim.txt"), ramp + ".part");
  ASSERT_EQ(WriteTracesAsWaveFile(ramp.c_str()), 1);
  EXPECT_EQ(ReadTestFile("victim.txt"), "precious");
  // Removes the link itself, not the file it points to.
  fs::remove(ramp + ".part");
  std::string py = Python(ramp);
  EXPECT_EQ(py.substr(0, py.find('\n')), "1 1 22000 23 NONE") << py;
  // The mean maps to 127 and the largest deviation to 255 or 0.
  std::string bytes = py.substr(py.find('\n') + 1);
  // The ramp's mean is 0.5 and both ends lie equally far from it, so the first sample reaches 0
  // and the last 255.
  EXPECT_EQ(bytes.substr(0, bytes.find(' ')), "0");
  EXPECT_EQ(bytes.substr(bytes.rfind(' ') + 1), "255\n");
  ClearTraceList();

  // A sine written and read back lies between -0.9921875 and 1.0 around 0.
  std::vector<double> xs, ys;
  // 2001 points 10 microseconds apart span 20 ms, ten whole periods of 500 Hz. At 22000 samples
  // per second that is 440 steps, hence 441 samples. The offset of 3 must not survive the writing.
  for (int i = 0; i <= 2000; ++i) {
    xs.push_back(i * 1e-5);
    ys.push_back(3 + 2 * std::sin(2 * M_PI * 500 * i * 1e-5));
  }
  ASSERT_NE(Trace(xs, ys), nullptr);
  std::string sine = Path("sine.wav");
  ASSERT_EQ(WriteTracesAsWaveFile(sine.c_str()), 1);
  py = Python(sine);
  EXPECT_EQ(py.substr(0, py.find('\n')), "1 1 22000 441 NONE") << py;
  ClearTraceList();
  boxes.seen.clear();
  ASSERT_EQ(ReadWaveFile(sine.c_str()), 441);
  std::vector<double> back = Values(Find("VAUDIO"));
  double least = *std::min_element(back.begin(), back.end());
  double greatest = *std::max_element(back.begin(), back.end());
  EXPECT_LE(greatest, 1.0);
  EXPECT_GE(least, -0.9921875);
  EXPECT_GT(greatest, 0.98);
  EXPECT_TRUE(greatest == 1.0 || least == -0.9921875);  // the largest deviation reaches 255 or 0
  double mean = 0;
  for (double v : back) mean += v;
  // Over whole periods the sine averages to zero, so a mean near 0 shows the offset was removed.
  // The tolerance is a little more than one 8-bit step, 1/128.
  EXPECT_NEAR(mean / static_cast<double>(back.size()), 0, 0.01);
  ClearAllDataClasses();

  // With fixed X limits only the span inside them is written; a flat trace is silence.
  ASSERT_NE(Trace({0, 1}, {2, 2}), nullptr);
  gXAxis.fixedLimits = 1;
  gXAxis.min = 0.25;
  gXAxis.max = 0.5;
  gWaveFileSampleRate = 1000;
  std::string flat = Path("flat.wav");
  ASSERT_EQ(WriteTracesAsWaveFile(flat.c_str()), 1);
  py = Python(flat);
  EXPECT_EQ(py.substr(0, py.find('\n')), "1 1 1000 251 NONE") << py;
  // The argument is a set of characters: a digit other than 1, 2 or 7 among the samples, such as
  // the 8 of 128, fails the check.
  EXPECT_EQ(py.find_first_not_of("127 \n", py.find('\n') + 1), std::string::npos) << py;
  // TearDown does not reset the sample rate, and other tests here expect 22000.
  gWaveFileSampleRate = 22000;
}

TEST_F(WaveFileTest, SavingAndPlaying) {
  // Nothing shown: the plot trace plays nothing and no file is asked for.
  EXPECT_EQ(PlayWaveFile(nullptr, 1), 0);
  EXPECT_EQ(SaveTracesAsWaveFile(nullptr), 0);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  ASSERT_NE(Trace({0, 1e-3}, {0, 1}), nullptr);
  std::string file = Path("saved.wav");
  // Stands in for the user's choice in the save dialog.
  boxes.fileAnswer = file;
  EXPECT_EQ(SaveTracesAsWaveFile(nullptr), 1);
  EXPECT_EQ(boxes.seen[0].caption, "Save As Audio Wave File");
  EXPECT_EQ(Python(file).substr(0, 17), "1 1 22000 23 NONE");
  // Playing the file read last; a machine without a sound output says so.
  boxes.seen.clear();
  CopyText(gLastWaveFile, sizeof gLastWaveFile, file.c_str());
  int started = PlayWaveFile(nullptr, 0);
  // The name is set before the device matters, so it is checked whether or not the machine can
  // play sound.
  EXPECT_STREQ(gPlaySoundFile, file.c_str());
  if (SoundDeviceAvailable()) {
    EXPECT_EQ(started, 1);
  } else {
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(boxes.Saw("No sound device available: the wavefile cannot be played")) << boxes.All();
    EXPECT_EQ(RepeatWavePlayback(), 0);
  }
  StopWavePlayback();
}

// Play Audio > Wavefile with no wavefile read says so; Plot Trace writes its sound into the viewer's
// private temporary folder, never into the current folder.
TEST_F(WaveFileTest, PlayingSaysWhenThereIsNoWavefileAndKeepsTheTracesSoundPrivate) {
  ASSERT_NE(Trace({0, 1e-3}, {0, 1}), nullptr);
  gLastWaveFile[0] = '\0';
  EXPECT_EQ(PlayWaveFile(nullptr, 0), 0);
  EXPECT_TRUE(boxes.Saw("No wavefile to play")) << boxes.All();
  EXPECT_STREQ(gPlaySoundFile, "");

  boxes.seen.clear();
  // From the test's folder, which is the current one meanwhile.
  ASSERT_EQ(chdir(Path("").c_str()), 0);
  // The result is not checked, as it depends on the machine having a sound device; the file must
  // be written either way.
  PlayWaveFile(nullptr, 1);
  ASSERT_EQ(chdir("/"), 0);
  char folder[260];
  ASSERT_GT(GetPrivateTempPath(sizeof folder, folder), 0u);
  EXPECT_EQ(std::string(gPlaySoundFile), std::string(folder) + "KV$TRACE$PLAY.TMP.WAV");
  EXPECT_EQ(Python(gPlaySoundFile).substr(0, 17), "1 1 22000 23 NONE");
  EXPECT_NE(access(Path("KV$TRACE$PLAY.TMP.WAV").c_str(), F_OK), 0) << "nothing is written into the current folder";
  StopWavePlayback();
}

}  // namespace
