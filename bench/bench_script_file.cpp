// Loading and saving a large script: 100,000 mixed lines, about 10 MB.
// Reports MB/s (10^6 bytes per second) of the file size for each direction.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "model/ScriptFile.h"

namespace {

using quenvale::model::Columns;
using quenvale::model::ScriptLine;

constexpr std::size_t kLines = 100000;

// A script such as users build: clicks and key sequences into named windows
// with Vietnamese titles and notes, window and file actions, clipboard texts
// of several lines.
std::vector<ScriptLine> MakeScript() {
  std::mt19937 random(20240611);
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
  lines.reserve(kLines);
  for (std::size_t i = 0; i < kLines; ++i) {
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

struct Fixture {
  std::string dir;
  std::string path;
  std::vector<ScriptLine> lines;
  std::size_t bytes = 0;

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenvale-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    path = dir + "/big.ini";
    lines = MakeScript();
    quenvale::model::WriteScriptFile(path, lines);
    bytes = std::filesystem::file_size(path);
    std::printf("script: %zu lines, %.2f MB\n", lines.size(), static_cast<double>(bytes) / 1e6);
    // The first load of a process lands in memory the system has yet to hand
    // over page by page; later loads reuse what earlier ones freed.
    const auto start = std::chrono::steady_clock::now();
    const auto loaded = quenvale::model::LoadScriptFile(path);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first load in this process: %.1f ms, %.1f MB/s\n", ms, static_cast<double>(bytes) / 1e3 / ms);
    if (loaded != lines) std::abort();
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void Report(benchmark::State& state, std::size_t bytes) {
  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

void BM_LoadScriptFile(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    auto lines = quenvale::model::LoadScriptFile(f.path);
    benchmark::DoNotOptimize(lines.data());
    // Freeing the script is not part of loading it.
    state.PauseTiming();
    if (lines.size() != kLines) state.SkipWithError("wrong line count");
    lines = {};
    state.ResumeTiming();
  }
  Report(state, f.bytes);
}

void BM_SaveScriptFile(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) quenvale::model::WriteScriptFile(f.path, f.lines);
  Report(state, f.bytes);
}

// The two halves without the disk.
void BM_ParseScriptText(benchmark::State& state) {
  Fixture& f = Data();
  const std::string text = quenvale::model::FormatScriptFile(f.lines);
  for (auto _ : state) {
    auto lines = quenvale::model::ParseScriptText(text);
    benchmark::DoNotOptimize(lines.data());
    state.PauseTiming();
    lines = {};
    state.ResumeTiming();
  }
  Report(state, f.bytes);
}

void BM_FormatScriptFile(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    auto text = quenvale::model::FormatScriptFile(f.lines);
    benchmark::DoNotOptimize(text.data());
  }
  Report(state, f.bytes);
}

BENCHMARK(BM_LoadScriptFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveScriptFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseScriptText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FormatScriptFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process, as a long-running editor does, rather
  // than give it back after every iteration and fault it in again: on virtual
  // machines that costs more than the loading itself.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Data();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
