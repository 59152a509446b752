// Loading and saving scripts.
//   Load: scripts of about 1, 10 and 100 MB of mixed lines, from the page
//   cache; MB/s (10^6 bytes per second) of the file size, beside the floor:
//   reading the same file into a buffer that is already there.
//   Memory: the heap a loaded script holds, as a multiple of its file size
//   (target: at most 3), and the peak while loading.
//   Save, and the two halves without the disk (format, parse), at 10 MB.
//   Nesting: a 6 MB script of short lines whose first line runs the script
//   itself, 64 levels deep; the heap at the deepest level against one load.
// Run with --benchmark_filter=... to pick; the memory table prints first.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/AtomicFile.h"
#include "model/ScriptFile.h"
#include "platform/LocalServices.h"
#include "platform/StopSignal.h"
#include "platform/fake/FakeDesktop.h"
#include "run/ActionExecutor.h"

namespace {

using quenvale::model::Columns;
using quenvale::model::ScriptLine;

// A script such as users build: clicks and key sequences into named windows
// with Vietnamese titles and notes, window and file actions, clipboard texts
// of several lines.
std::vector<ScriptLine> MakeLines(std::mt19937& random, std::size_t first, std::size_t count) {
  const auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
  const auto number = [&](int limit) { return std::to_string(random() % static_cast<unsigned>(limit)); };
  static const char* const titles[] = {"Máy tính", "Untitled - Notepad", "Sổ tay - Ghi chú hằng ngày",
                                       "Trình duyệt Firefox — Trang chủ", "Bảng tính doanh thu quý 3.xlsx",
                                       "Chế độ chiếm chuột"};
  static const char* const notes[] = {"", "", "bấm nút Lưu", "mở hộp thoại xuất báo cáo", "đợi trang tải xong",
                                      "nhập mật khẩu tạm", "Click vào ô A1 của bảng tính"};
  static const char* const classes[] = {"", "Edit|1", "Button|3", "ComboBox|2", "SysListView32|1"};
  static const char* const keys[] = {"Xin chào{ENTER}", "^a{DEL}", "!{F4}", "{TAB 3}báo cáo tháng {ENTER}",
                                     "^s", "Nguyễn Văn An{TAB}0912345678{ENTER}"};
  static const char* const texts[] = {"Kính gửi anh chị,\r\nBáo cáo tuần đính kèm.\r\nTrân trọng.",
                                      "dòng 1\ndòng 2</>dòng 3", "Số hoá đơn: 2024-00017"};
  std::vector<ScriptLine> lines;
  lines.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) {
    const std::string caption = std::to_string(i + 1);
    const unsigned kind = random() % 10;
    Columns c;
    if (kind < 4) {
      c = {"", number(1920), number(1080), "Chuột Trái", number(3000), pick(titles), "", pick(classes), "Click",
           pick(notes)};
    } else if (kind < 7) {
      c = {pick(keys), "", "", "Bàn phím", number(2000), pick(titles), "", pick(classes), "Send", pick(notes)};
    } else if (kind == 7) {
      c = {"WAIT WINDOW", pick(titles), "10000", "", "1", "", "", "", "Window", ""};
    } else if (kind == 8) {
      c = {"PUT CLIPBOARD", pick(texts), "", "", "1", "", "", "", "Window", ""};
    } else {
      c = {"COLOR PIXEL", number(1920) + ", " + number(1080) + "/" + number(16777216), "tiếp theo.ini", "", "100", "",
           "", "DK", "Window", pick(titles)};
    }
    lines.emplace_back(caption, c);
  }
  return lines;
}

// Heap in use: what malloc has handed out, its own overhead included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

struct Scripts {
  std::string dir;
  std::map<int, std::string> paths;  // by size in MB
  std::map<int, std::size_t> bytes;
  std::vector<ScriptLine> tenMegabytes;

  Scripts() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenvale-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    for (const int mb : {1, 10, 100}) write(mb);
  }
  ~Scripts() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Lines are made and written a batch at a time, so that the 100 MB script
  // never stands in memory in this form.
  void write(int mb) {
    std::mt19937 random(20240611);
    const std::string path = dir + "/script-" + std::to_string(mb) + "mb.ini";
    std::string text;
    std::size_t written = 0;
    const std::size_t target = static_cast<std::size_t>(mb) * 1000000;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out) std::abort();
    for (std::size_t first = 0; written < target; first += 1000) {
      auto lines = MakeLines(random, first, 1000);
      text = quenvale::model::FormatScriptFile(lines);
      if (first > 0) text.erase(0, 3);  // one byte-order mark
      std::fwrite(text.data(), 1, text.size(), out.get());
      written += text.size();
      if (mb == 10) tenMegabytes.insert(tenMegabytes.end(), lines.begin(), lines.end());
    }
    paths[mb] = path;
    bytes[mb] = written;
  }
};

Scripts& Data() {
  static Scripts scripts;
  return scripts;
}

void Report(benchmark::State& state, std::size_t bytes) {
  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

// The heap a loaded script holds and the peak of its load, once per size.
void PrintMemory() {
  Scripts& s = Data();
  std::printf("%-8s %10s %10s %12s %10s %12s %10s\n", "script", "MB", "lines", "held MB", "x file", "peak MB",
              "x file");
  for (const auto& [mb, path] : s.paths) {
    ::malloc_trim(0);
    const std::size_t before = HeapInUse();
    std::size_t peak = 0;
    std::vector<ScriptLine> lines;
    {
      // The peak is the file's bytes plus the lines, just before the bytes go.
      const auto file = quenvale::ReadWholeFile(path);
      lines = quenvale::model::ParseScriptText(file.view());
      peak = HeapInUse() - before;
    }
    const std::size_t held = HeapInUse() - before;
    const double size = static_cast<double>(s.bytes[mb]);
    std::printf("%-8s %10.1f %10zu %12.1f %10.2f %12.1f %10.2f\n", (std::to_string(mb) + " MB").c_str(),
                Megabytes(s.bytes[mb]), lines.size(), Megabytes(held), static_cast<double>(held) / size,
                Megabytes(peak), static_cast<double>(peak) / size);
  }
  std::fflush(stdout);
}

// Takes no time; notes the heap at every wait, that is at every level of
// nesting before it goes deeper.
class HeapWatch final : public quenvale::platform::Clock {
 public:
  explicit HeapWatch(std::size_t base) : base_(base) {}
  std::uint32_t tickCount() override { return 0; }
  bool sleepFor(int, quenvale::platform::StopSignal&) override {
    peak_ = std::max(peak_, HeapInUse() - base_);
    return true;
  }
  std::size_t peak() const { return peak_; }

 private:
  std::size_t base_;
  std::size_t peak_ = 0;
};

void PrintNesting() {
  Scripts& s = Data();
  const std::string path = s.dir + "/self.ini";
  std::string text = "\xEF\xBB\xBF" "1</>RUN SCRIPT</>" + path + "</>1</></>1</></></></>Window</></>\r\n";
  for (int i = 2; text.size() < 6000000; ++i) {
    text += std::to_string(i) + "</>CLOSE WINDOW</>Máy tính</></></>0</></></></>Window</></>\r\n";
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
  std::fwrite(text.data(), 1, text.size(), out.get());
  out.reset();

  ::malloc_trim(0);
  std::size_t once = 0;
  {
    const std::size_t before = HeapInUse();
    quenvale::FileIdentity identity;
    const auto lines = quenvale::model::LoadEveryTextLine(path, identity);
    once = HeapInUse() - before;
  }
  ::malloc_trim(0);
  quenvale::platform::fake::FakeDesktop desk;
  desk.setKeepTranscript(false);
  quenvale::platform::PosixFileSystem files;
  HeapWatch watch(HeapInUse());
  quenvale::run::ActionExecutor executor(quenvale::run::Services{desk, desk, watch, files, desk, desk});
  quenvale::platform::StopSignal stop;
  const auto start = std::chrono::steady_clock::now();
  try {
    executor.RunScriptFile(path, stop, 1);
  } catch (const quenvale::Error&) {
    // The level past the limit fails; every level was held until then.
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double size = static_cast<double>(text.size());
  std::printf("\nself-running script of %.1f MB nested %d deep: heap at the deepest level %.1f MB (%.2f x file), "
              "one load %.1f MB (%.2f x file), %.0f ms\n",
              Megabytes(text.size()), quenvale::run::kMaxScriptNesting, Megabytes(watch.peak()),
              static_cast<double>(watch.peak()) / size, Megabytes(once), static_cast<double>(once) / size, ms);
  std::fflush(stdout);
}

void BM_LoadScriptFile(benchmark::State& state) {
  Scripts& s = Data();
  const int mb = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto lines = quenvale::model::LoadScriptFile(s.paths[mb]);
    benchmark::DoNotOptimize(lines.data());
    // Freeing the script is not part of loading it.
    state.PauseTiming();
    lines = {};
    state.ResumeTiming();
  }
  Report(state, s.bytes[mb]);
}

// The floor: the same bytes out of the page cache into a buffer that exists.
void BM_ReadFromPageCache(benchmark::State& state) {
  Scripts& s = Data();
  const int mb = static_cast<int>(state.range(0));
  std::unique_ptr<char[]> buffer(new char[s.bytes[mb]]);
  std::fill_n(buffer.get(), s.bytes[mb], '\0');
  for (auto _ : state) {
    const int fd = ::open(s.paths[mb].c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t used = 0;
    for (ssize_t n; (n = ::read(fd, buffer.get() + used, s.bytes[mb] - used)) > 0;) used += static_cast<std::size_t>(n);
    ::close(fd);
    if (used != s.bytes[mb]) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.get());
  }
  Report(state, s.bytes[mb]);
}

void BM_SaveScriptFile(benchmark::State& state) {
  Scripts& s = Data();
  const std::string path = s.dir + "/saved.ini";
  for (auto _ : state) quenvale::model::WriteScriptFile(path, s.tenMegabytes);
  Report(state, s.bytes[10]);
}

void BM_ParseScriptText(benchmark::State& state) {
  Scripts& s = Data();
  const std::string text = quenvale::model::FormatScriptFile(s.tenMegabytes);
  for (auto _ : state) {
    auto lines = quenvale::model::ParseScriptText(text);
    benchmark::DoNotOptimize(lines.data());
    state.PauseTiming();
    lines = {};
    state.ResumeTiming();
  }
  Report(state, s.bytes[10]);
}

void BM_FormatScriptFile(benchmark::State& state) {
  Scripts& s = Data();
  for (auto _ : state) {
    auto text = quenvale::model::FormatScriptFile(s.tenMegabytes);
    benchmark::DoNotOptimize(text.data());
  }
  Report(state, s.bytes[10]);
}

BENCHMARK(BM_LoadScriptFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFromPageCache)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveScriptFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseScriptText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormatScriptFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintMemory();
  PrintNesting();
  // Keep freed memory in the process, as a long-running editor does, rather
  // than give it back after every iteration and fault it in again: on virtual
  // machines that costs more than the loading itself.
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
