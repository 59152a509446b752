// One script line of arbitrary columns, performed on the fake desktop: it
// must never crash, fail with anything but the core's Error, or wait past a
// Stop. The input's first text line is the line ("n</>col</>col..."); the rest
// is the sub-script "sub.ini", which the line (or the sub-script itself) may
// run. Time is virtual: a Stop comes after an hour of it, or once the
// sub-script has been read 2,000 times, as a user would press Stop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "model/Error.h"
#include "model/ScriptFile.h"
#include "model/Utf8.h"
#include "platform/StopSignal.h"
#include "platform/fake/FakeDesktop.h"
#include "run/ActionExecutor.h"

namespace {

using quenvale::platform::StopSignal;

constexpr std::uint32_t kStopAfterMs = 3'600'000;
constexpr int kStopAfterReads = 2000;

// Files in memory only: nothing a fuzzed line names is read or changed on disk.
class MemoryFiles final : public quenvale::platform::FileSystem {
 public:
  MemoryFiles(std::string sub, StopSignal& stop) : sub_(std::move(sub)), stop_(stop) {}
  bool isRegularFile(const quenvale::SystemText& path) override { return path.str() == "sub.ini"; }
  bool copyFile(const quenvale::SystemText& from, const quenvale::SystemText&, StopSignal&) override {
    return from.str() == "sub.ini";
  }
  bool deleteFile(const quenvale::SystemText&) override { return false; }
  std::shared_ptr<const quenvale::platform::SubScript> readSubScript(const quenvale::SystemText& path) override {
    if (++reads_ >= kStopAfterReads) stop_.request();
    if (path.str() != "sub.ini") {
      throw quenvale::Error("Cannot open file \"" + path.str() + "\". No such file or directory");
    }
    if (!quenvale::utf8::IsValid(sub_)) throw quenvale::Error("not UTF-8");
    return std::make_shared<const quenvale::platform::SubScript>(quenvale::model::ParseEveryTextLine(sub_));
  }

 private:
  std::string sub_;
  StopSignal& stop_;
  int reads_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  const std::string_view lineText = input.substr(0, end);
  const std::string sub(end == std::string_view::npos ? std::string_view() : input.substr(end + 1));

  std::vector<std::string> fields = quenvale::model::SplitFields(lineText);
  // Field 0 is the line number; the executor takes the ten columns after it.
  fields.resize(quenvale::model::kColumnCount + 1);
  const auto col = [&fields](int column) -> std::string_view { return fields[static_cast<std::size_t>(column) + 1]; };

  StopSignal stop;
  quenvale::platform::fake::FakeDesktop desk;
  desk.setKeepTranscript(false);
  desk.schedule(kStopAfterMs, [&stop] { stop.request(); });
  MemoryFiles files(sub, stop);
  quenvale::run::ActionExecutor executor(quenvale::run::Services{desk, desk, desk, files, desk, desk});

  namespace m = quenvale::model;
  try {
    executor.Execute(col(m::lvKeyBoard), col(m::lvX), col(m::lvY), col(m::lvButton), col(m::lvTitle),
                     col(m::lvFilter), col(m::lvClass), col(m::lvPress), col(m::lvDelay), col(m::lvNote), stop);
  } catch (const quenvale::Error&) {
    // A line may fail; only the core's own error may say so.
  }
  // Waits are virtual and Stop ends each at once: none went past it.
  Require(desk.elapsedMs() <= kStopAfterMs);
  return 0;
}
