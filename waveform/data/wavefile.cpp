/*
 * Moves audio between mono PCM files and the viewer's data. Reading walks the file's chunks,
 * checks the format fields and passes the samples to a sink, which writes times and values to the
 * class file and registers both vectors at the end. Writing resamples the first trace at even
 * steps, centres and scales it to bytes, and renames a finished scratch file over the target.
 * Playback works from the path in gPlaySoundFile, which PlayWaveFile sets and RepeatWavePlayback
 * uses again.
 */
#include "data/wavefile.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/expressions.h"
#include "data/hooks.h"
#include "data/names.h"
#include "data/openfile.h"
#include "data/store.h"
#include "data/streambuffer.h"
#include "data/texttables.h"
#include "platform/mmsystem.h"
#include "platform/winuser.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/settings.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using namespace wv;

// Empty means nothing to play. PlayWaveFile clears it first, so a failed export leaves no earlier
// sound to repeat.
char gPlaySoundFile[260];

namespace {

constexpr const char* kPlayFile = "KV$TRACE$PLAY.TMP.WAV";

struct Chunk {
  char id[4];
  std::uint32_t size;
  std::int64_t dataStart;  // file position of the chunk's data
};

// Builds the value from the lowest byte up, whatever the byte order of the machine. Widening
// before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool ReadChunkHeader(std::FILE* f, Chunk* c) {
  unsigned char h[8];
  if (std::fread(h, 1, 8, f) != 8) return false;
  std::memcpy(c->id, h, 4);
  c->size = Le32(h + 4);
  // After success the file stands at the chunk's data, which the callers rely on when they read on
  // from here.
  c->dataStart = std::ftell(f);
  return true;
}

// Finds the sub-chunk with the id among the chunks from the current position up to end.
bool FindChunk(std::FILE* f, const char* id, std::int64_t end, Chunk* c) {
  for (;;) {
    std::int64_t at = std::ftell(f);
    // A header needs eight bytes before end. On failure c may hold the last chunk passed over, so
    // callers must go by the result.
    if (at + 8 > end || !ReadChunkHeader(f, c)) return false;
    if (std::memcmp(c->id, id, 4) == 0) return true;
    // A chunk of odd size is followed by a pad byte that its size leaves out: 5 bytes of data
    // starting at 20 put the next header at 26. This bound applies to skipped chunks, not to the
    // one that matches, so a data chunk claiming too much is still found.
    std::int64_t next = c->dataStart + c->size + (c->size & 1);
    if (next > end || std::fseek(f, static_cast<long>(next), SEEK_SET) != 0) return false;
  }
}

// A failed query gives 0, which makes the first chunk search fail rather than run without a bound.
std::int64_t FileSize(std::FILE* f) {
  struct stat st {};
  return fstat(fileno(f), &st) == 0 ? st.st_size : 0;
}

// Streams the samples into the class file beside their times, a piece at a time, so that a long
// file is never held in memory; TIME and VAUDIO are added once every sample is there.
class SampleSink {
 public:
  // Capacity counts samples, at eight bytes each in both areas, and rate must be above zero. A
  // negative position marks a failed reservation; the sink then still accepts samples, and Finish
  // reports the failure.
  SampleSink(long long capacity, int rate) : capacity_(capacity), period_(1.0 / rate) {
    timePos_ = ReserveClassFileSpace(1, capacity * 8);
    audioPos_ = timePos_ >= 0 ? ReserveClassFileSpace(1, capacity * 8) : -1;
    ok_ = timePos_ >= 0 && audioPos_ >= 0;
  }
  void Add(double value) {
    audio_.push_back(value);
    times_.push_back(time_);
    time_ += period_;
    // 65536 doubles make 512 KiB per array, the most that waits in memory before it goes to the
    // file.
    if (audio_.size() == 65536) Flush();
  }
  // Includes the samples still waiting for a flush, so it is right at any moment.
  long long Count() const { return written_ + static_cast<long long>(audio_.size()); }
  // The number of samples stored, 0 after a message.
  int Finish() {
    // The last, partly filled piece must go out before written_ and ok_ are read below.
    Flush();
    int type = GetXVariableKind("TIME");
    int n = static_cast<int>(written_);
    // Any earlier reservation or write failure surfaces here, as ok_ never returns to true. TIME
    // goes in first because VAUDIO needs it as its x vector.
    DataVector* x = ok_ ? AddStoredDataVector(timePos_, n, "TIME", 1, type, ClassifyVariableName(type, "TIME"), 0, nullptr)
                        : nullptr;
    if (!x) {
      ShowViewerWarning("Error saving wavefile time data");
      return 0;
    }
    if (!AddStoredDataVector(audioPos_, n, "VAUDIO", 1, type, ClassifyVariableName(type, "VAUDIO"), 0, x)) {
      ShowViewerWarning("Error saving wavefile data");
      return 0;
    }
    return n;
  }

 private:
  void Flush() {
    if (audio_.empty()) return;
    // Both areas advance together: after one full piece the next lands 524288 bytes into each.
    std::int64_t at = written_ * 8, bytes = static_cast<std::int64_t>(audio_.size()) * 8;
    if (ok_ && written_ + static_cast<long long>(audio_.size()) <= capacity_)
      ok_ = WriteClassFileAt(1, timePos_ + at, times_.data(), bytes) && WriteClassFileAt(1, audioPos_ + at, audio_.data(), bytes);
    else
      ok_ = false;
    // Counting and clearing go on after a failure too, so memory stays bounded while the caller
    // keeps adding.
    written_ += static_cast<long long>(audio_.size());
    audio_.clear();
    times_.clear();
  }
  long long capacity_;
  double period_;
  double time_ = 0;
  std::int64_t timePos_ = -1, audioPos_ = -1;
  bool ok_ = false;
  long long written_ = 0;
  std::vector<double> audio_, times_;
};

}  // namespace

int ReadWaveFile(const char* fileName) {
  // Declared before closer and therefore destroyed after it: the stream is closed while the buffer
  // given to it still exists.
  wv::StreamBuffer buffer;
  std::FILE* f = std::fopen(fileName, "rb");
  if (!f) {
    ShowViewerWarning("Cannot open audio wavefile:\n%s", fileName);
    return 0;
  }
  buffer.Give(f, 1 << 16);
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  std::int64_t fileSize = FileSize(f);
  Chunk riff{};
  if (!FindChunk(f, "RIFF", fileSize, &riff)) {
    ShowViewerWarning("Cannot read wavefile: EOF, RIFF not found");
    return 0;
  }
  char form[4];
  if (std::fread(form, 1, 4, f) != 4 || std::memcmp(form, "WAVE", 4) != 0) {
    ShowViewerWarning("Cannot read wavefile: file is not WAVE");
    return 0;
  }
  // The RIFF size may claim more than the file holds; the chunks are looked for in what is there.
  std::int64_t riffEnd = std::min<std::int64_t>(riff.dataStart + riff.size, fileSize);
  // Just past the form type, where the first sub-chunk starts; the second search for the data
  // chunk returns here.
  std::int64_t firstSub = std::ftell(f);
  Chunk fmt{};
  if (!FindChunk(f, "fmt ", riffEnd, &fmt)) {
    ShowViewerWarning("Input wavefile bad format: no FMT chunk");
    return 0;
  }
  // The 16 bytes read next are the least a format chunk must hold; a longer one is accepted and
  // its rest skipped.
  if (fmt.size < 16) {
    ShowViewerWarning("Input wavefile bad format: FMT chunk too small");
    return 0;
  }
  unsigned char pcm[16];
  if (std::fread(pcm, 1, 16, f) != 16) {
    ShowViewerWarning("Cannot read wavefile: PCM size, possible truncated file");
    return 0;
  }
  // Steps over any bytes past those 16 and the pad byte, so the next search starts on a chunk
  // header.
  std::int64_t fmtEnd = fmt.dataStart + fmt.size + (fmt.size & 1);
  if (fmtEnd > fileSize || std::fseek(f, static_cast<long>(fmtEnd), SEEK_SET) != 0) {
    ShowViewerWarning("Cannot read wavefile: possible truncated file");
    return 0;
  }
  Chunk data{};
  // Looks after the format chunk first, then once more from the first sub-chunk, in case the data
  // come before the format. Either way the file ends up at the first sample.
  if (!FindChunk(f, "data", riffEnd, &data) && (std::fseek(f, static_cast<long>(firstSub), SEEK_SET) != 0 ||
                                               !FindChunk(f, "data", riffEnd, &data))) {
    ShowViewerWarning("Input wavefile bad format: data chunk not found");
    return 0;
  }
  int formatTag = Le16(pcm);
  int channels = Le16(pcm + 2);
  long long rate = Le32(pcm + 4);
  int bits = Le16(pcm + 14);
  // The message below comes before the format checks, so zero bits or a zero rate must not divide
  // here. For example, 88200 data bytes at 16 bits are 44100 samples, one second at 44100 Hz.
  long long samples = bits > 0 ? static_cast<long long>(data.size) * 8 / bits : 0;
  const char* channelWord = channels == 1 ? " Mono" : channels == 2 ? " Stereo" : "";
  double length = rate > 0 ? static_cast<double>(samples) / static_cast<double>(rate) : 0.0;
  ShowViewerInfo(
      "WAVEFILE: %s\nFormat Type: \t%s%s\nChannel Numbers: \t%d\nSample Rate: \t%lld Hz\nBits Per Sample: \t%d\n"
      "Number Samples: \t%lld\nAudio Length: \t%g secs\n",
      fileName, "PCM", channelWord, channels, rate, bits, samples, length);
  if (formatTag != 1 || channels != 1 || rate <= 0) {
    ShowViewerWarning("Wavefile format not supported or bad");
    return 0;
  }
  if (bits != 8 && bits != 16) {
    ShowViewerWarning("Cannot read input wavefile");
    return 0;
  }
  // The data chunk may claim more than the file holds: only what is there is read.
  long long available = std::max<std::int64_t>(0, fileSize - data.dataStart) * 8 / bits;
  long long wanted = std::min(samples, available);
  // The sink hands the count on as an int, so a larger one is refused before space is reserved.
  if (wanted > 0x7fffffffLL) {
    ShowViewerWarning("Cannot read input wavefile");
    return 0;
  }
  SampleSink sink(wanted, static_cast<int>(std::min<long long>(rate, 0x7fffffffLL)));
  if (bits == 8) {
    if (wanted < samples) {
      // The buffer could not be refilled: nothing is stored.
      ShowViewerWarning("Cannot read input wavefile");
      return 0;
    }
    std::vector<unsigned char> buffer(65536);
    for (long long done = 0; done < wanted;) {
      std::size_t m = static_cast<std::size_t>(std::min<long long>(65536, wanted - done));
      if (std::fread(buffer.data(), 1, m, f) != m) {
        ShowViewerWarning("Cannot read input wavefile");
        return 0;
      }
      // Byte 127 counts as zero, matching the writer below: 255 becomes 1.0 and 0 becomes about
      // -0.992.
      for (std::size_t i = 0; i < m; ++i) sink.Add((static_cast<int>(buffer[i]) - 127) / 128.0);
      done += static_cast<long long>(m);
    }
  } else {
    // Unlike the 8-bit branch, a 16-bit file cut short keeps the samples before the cut.
    unsigned char two[2];
    for (long long k = 0; k < wanted; ++k) {
      if (std::fread(two, 1, 2, f) != 2) break;
      // The cast to a signed type turns 0x8000 and above negative, so 0x8000 becomes -1.0 and
      // 0x7fff just under 1.0.
      sink.Add(static_cast<std::int16_t>(Le16(two)) / 32768.0);
    }
  }
  if (sink.Count() == 0) {
    ShowViewerWarning("Cannot read input wavefile");
    return 0;
  }
  return sink.Finish();
}

// ---- Writing -----------------------------------------------------------------------------

namespace {

void Put32(std::string* s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string* s, std::uint16_t v) {
  s->push_back(static_cast<char>(v & 0xff));
  s->push_back(static_cast<char>(v >> 8));
}

// Writes the file next to its final name first, so an existing file survives a failed write.
bool WriteWaveBytes(const char* fileName, const std::vector<unsigned char>& bytes, int rate) {
  // A new file under a unique name: a link or file someone put beside the target is never written.
  char temporary[4096];
  std::FILE* f = OpenScratchBeside(fileName, temporary, sizeof temporary);
  if (!f) {
    ShowViewerWarning("Cannot open output wavefile:\n%s", fileName);
    return false;
  }
  std::uint32_t dataSize = static_cast<std::uint32_t>(bytes.size());
  // The pad byte for an odd number of samples counts in the RIFF size but not in the data size: 5
  // samples give 36 + 5 + 1 = 42 and 5.
  std::uint32_t pad = dataSize & 1;
  std::string header;
  header += "RIFF";
  Put32(&header, 4 + 8 + 16 + 8 + dataSize + pad);
  header += "WAVEfmt ";
  Put32(&header, 16);
  Put16(&header, 1);  // PCM
  Put16(&header, 1);  // mono
  Put32(&header, static_cast<std::uint32_t>(rate));
  // At one byte per sample and one channel, the byte rate equals the sample rate and a frame is
  // one byte.
  Put32(&header, static_cast<std::uint32_t>(rate));
  Put16(&header, 1);
  Put16(&header, 8);
  header += "data";
  Put32(&header, dataSize);
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
            (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) &&
            (!pad || std::fputc(0, f) != EOF);
  // Buffered bytes may fail to reach the disk until the close, so its result counts. It stands
  // left of the && so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temporary, fileName) == 0;
  if (!ok) {
    unlink(temporary);
    ShowViewerWarning("Cannot write output wavefile");
  }
  return ok;
}

}  // namespace

int WriteTracesAsWaveFile(const char* fileName) {
  if (gTraceCount <= 0 || !LoadTraceData(0, 0, 0, 1)) return 0;
  const TraceDataCache& c = gTraceDataCache;
  int n = c.count;
  if (n <= 0) return 0;
  int rate = gWaveFileSampleRate > 0 ? gWaveFileSampleRate : 22000;
  double first = c.x[0], last = c.x[n - 1];
  bool limits = gXAxis.fixedLimits == 1;
  // With fixed axis limits the sound covers the overlap of axis and data; otherwise the count runs
  // from 0 to the last x.
  double start = limits ? std::max(first, gXAxis.min) : 0.0;
  double stop = limits ? std::min(last, gXAxis.max) : last;
  // Both ends are included: half a second at 22000 Hz gives 11001 samples.
  double count = std::floor((stop - start) * rate) + 1;
  // The negated test also catches NaN, for which a plain count < 1 would be false. The upper bound
  // makes the cast to int below valid.
  if (!(count >= 1) || count > 0x7fffffff / 8) {
    ShowViewerWarning("Error interpolating trace data");
    return 1;
  }
  int samples = static_cast<int>(count);
  if (samples > 10000000 &&
      AskViewerQuestion(1, "Number of data samples required: %d MB\nDo you want to continue?", samples / 1000000) != 1)
    return 0;
  std::vector<double> xs, ys;
  try {
    xs.resize(static_cast<std::size_t>(samples));
    ys.resize(xs.size());
  } catch (const std::bad_alloc&) {
    ShowViewerWarning("Error interpolating trace data");
    return 1;
  }
  double from = limits ? start : 0.0, to = limits ? stop : 0.0;
  if (!ResampleUniform(n, c.x, c.y, from, to, 1.0 / rate, samples, xs.data(), ys.data())) {
    ShowViewerWarning("Error interpolating trace data");
    return 1;
  }
  double sum = 0, least = ys[0], greatest = ys[0];
  for (double v : ys) {
    sum += v;
    least = std::min(least, v);
    greatest = std::max(greatest, v);
  }
  double mean = sum / samples;
  // The extreme farther from the mean sets the scale, so no sample goes beyond 128 steps either
  // way.
  double scale = std::max(std::fabs(least - mean), std::fabs(greatest - mean));
  std::vector<unsigned char> bytes(static_cast<std::size_t>(samples));
  for (int k = 0; k < samples; ++k) {
    // A trace without deviation from its mean is silence: every byte at the middle.
    double scaled = scale > 0 && std::isfinite(scale) ? (ys[static_cast<std::size_t>(k)] - mean) / scale * -128.0 : 0.0;
    if (!std::isfinite(scaled)) scaled = 0;
    // With mean 0 and scale 2, a value of 2 gives 127 + 128 = 255, 0 gives 127, and -2 gives -1,
    // which the clamp lifts to 0.
    long value = 127 - static_cast<long>(scaled);
    bytes[static_cast<std::size_t>(k)] = static_cast<unsigned char>(std::clamp<long>(value, 0, 255));
  }
  WriteWaveBytes(fileName, bytes, rate);
  return 1;
}

int SaveTracesAsWaveFile(HWND owner) {
  if (!EnsureTracesForExport()) return 0;
  char name[512];
  if (!AskSaveFileName(owner, "Save As Audio Wave File", "Audio wave files(*.wav)\0*.wav\0", "WAV", name, sizeof name))
    return 0;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int written = WriteTracesAsWaveFile(name);
  SetCursor(previous);
  return written;
}

int PlayWaveFile(HWND, int source) {
  gPlaySoundFile[0] = '\0';
  if (source == 1) {
    // The trace's sound is the viewer's own scratch file: in its private temporary folder (gone
    // when the viewer ends), never in whatever folder is current, where it would be left behind
    // or overwrite a file of that name.
    char folder[260];
    const DWORD n = GetPrivateTempPath(sizeof folder, folder);
    // 0 reports failure, and a length at or above the buffer size means the path did not fit.
    if (n == 0 || n >= sizeof folder) {
      ShowViewerError(0, "Cannot create the temporary wavefile for the trace: no private temporary folder");
      return 0;
    }
    char path[300];
    std::snprintf(path, sizeof path, "%s%s", folder, kPlayFile);
    // The writer returns 1 even after a failed write, so a readable file is checked for as well.
    if (WriteTracesAsWaveFile(path) == 1 && access(path, R_OK) == 0) CopyText(gPlaySoundFile, sizeof gPlaySoundFile, path);
  } else if (gLastWaveFile[0]) {
    CopyText(gPlaySoundFile, sizeof gPlaySoundFile, gLastWaveFile);
  } else {
    ShowViewerInfo("No wavefile to play: the data shown was not read from a wavefile (.WAV).\n"
                   "Open a wavefile, or play the first trace with Play Audio > Plot Trace.");
    return 0;
  }
  // If the trace could not be written, the path is still empty and this returns 0 without a
  // further message.
  return RepeatWavePlayback();
}

int RepeatWavePlayback() {
  if (!gPlaySoundFile[0]) return 0;
  // Asynchronous: the call returns while the sound plays on, so the file has to stay in place
  // after this function ends.
  if (PlaySound(gPlaySoundFile, nullptr, SND_FILENAME | SND_NOWAIT | SND_ASYNC)) return 1;
  // The device is checked after a failure, to choose between the two messages.
  if (!SoundDeviceAvailable()) ShowViewerInfo("No sound device available: the wavefile cannot be played");
  else ShowViewerWarning("Cannot play wavefile:\n%s", gPlaySoundFile);
  return 0;
}

// A null sound name stops whatever is playing.
void StopWavePlayback() { PlaySound(nullptr, nullptr, SND_NOWAIT | SND_ASYNC); }
