// The send-keys parse and the walk over its presses, without a display.
//   Time: floods of unclosed braces (1 and 2 million: the time must double,
//   not quadruple), {F13 10000} written 5,000 times (a 55 KB line), a long
//   ordinary text; processor nanoseconds a byte (this thread's own time, so
//   that other work on the machine does not count) and strokes given.
//   Memory: the heap the strokes of each line hold, and the peak while
//   parsing, against the line's size.
//   Walk: presses a second when every repeat is walked, as a Send walks them.
//   Stop: from a stop requested on another thread to the end of a parse of
//   the largest flood.
//
//   bench_sendkeys [--runs N]

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/SendKeys.h"
#include "platform/StopSignal.h"

namespace {

using Clock = std::chrono::steady_clock;
using quenvale::platform::KeyStroke;
using quenvale::platform::Presses;
using quenvale::platform::StopSignal;

std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// This thread's processor time.
double CpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Samples the heap on another thread while a parse runs.
class PeakWatch {
 public:
  explicit PeakWatch(std::size_t base) : base_(base), thread_([this] {
    while (!done_.load()) {
      const std::size_t now = HeapInUse();
      std::size_t seen = peak_.load();
      while (now > base_ + seen && !peak_.compare_exchange_weak(seen, now - base_)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }) {}
  std::size_t finish() {
    done_ = true;
    thread_.join();
    return peak_.load();
  }

 private:
  std::size_t base_;
  std::atomic<std::size_t> peak_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

std::string Repeat(std::string_view piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  struct Line {
    const char* name;
    std::string text;
  };
  const std::vector<Line> lines = {
      {"1,000,000 '{'", std::string(1'000'000, '{')},
      {"2,000,000 '{'", std::string(2'000'000, '{')},
      {"2,000,000 '{' then '}'", std::string(2'000'000, '{') + "}"},
      {"{F13 10000} x 5,000", Repeat("{F13 10000}", 5000 * 11)},
      {"2 MB of text and keys", Repeat("Xin chào thế giới{ENTER}^a{TAB 3}{{}x{}} ", 2'000'000)},
  };
  std::printf("%-24s %10s %10s %12s %12s %12s %14s\n", "line", "bytes", "strokes", "ns/byte", "held B/byte",
              "peak B/byte", "presses");
  for (const Line& line : lines) {
    std::vector<double> times;
    std::size_t strokes = 0, held = 0, peak = 0;
    std::uint64_t presses = 0;
    for (int r = 0; r < runs; ++r) {
      const double start = CpuNanoseconds();
      const auto parsed = quenvale::platform::ParseSendKeys(line.text);
      times.push_back((CpuNanoseconds() - start) / static_cast<double>(line.text.size()));
      strokes = parsed.size();
      presses = 0;
      for (const auto& s : parsed) presses += static_cast<std::uint64_t>(s.repeat);
    }
    {
      // The heap on its own run: sampling it slows the parse.
      malloc_trim(0);
      const std::size_t before = HeapInUse();
      PeakWatch watch(before);
      const auto parsed = quenvale::platform::ParseSendKeys(line.text);
      peak = watch.finish();
      held = HeapInUse() - before;
    }
    const double bytes = static_cast<double>(line.text.size());
    std::printf("%-24s %10zu %10zu %12.2f %12.2f %12.2f %14llu\n", line.name, line.text.size(), strokes,
                Median(times), static_cast<double>(held) / bytes, static_cast<double>(peak) / bytes,
                static_cast<unsigned long long>(presses));
  }

  // Walking 50 million presses of the 55 KB flood, as a Send walks them.
  {
    const auto strokes = quenvale::platform::ParseSendKeys(Repeat("{F13 10000}", 5000 * 11));
    const auto start = Clock::now();
    std::uint64_t sum = 0;
    Presses press(strokes);
    while (press.next()) sum += press.stroke();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("walk: %llu presses in %.3f s (%.0f million a second; checksum %llu)\n",
                static_cast<unsigned long long>(press.count()), seconds, press.count() / seconds / 1e6,
                static_cast<unsigned long long>(sum));
  }

  // Stop while parsing the largest flood.
  {
    const std::string flood(2'000'000, '{');
    std::vector<double> latencies;
    for (int r = 0; r < std::max(runs, 10); ++r) {
      StopSignal stop;
      Clock::time_point requested;
      std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 300 * r));
        requested = Clock::now();
        stop.request();
      });
      quenvale::platform::ParseSendKeys(flood, &stop);
      const auto ended = Clock::now();
      stopper.join();
      // A parse that ended before the request is no latency.
      if (ended > requested) latencies.push_back(std::chrono::duration<double, std::milli>(ended - requested).count());
    }
    if (latencies.empty()) {
      std::printf("stop while parsing: every parse ended before the stop\n");
    } else {
      std::printf("stop while parsing 2,000,000 '{': median %.3f ms, max %.3f ms (%zu stops)\n", Median(latencies),
                  *std::max_element(latencies.begin(), latencies.end()), latencies.size());
    }
  }
  return 0;
}
