#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "model/ScriptFile.h"
#include "platform/StopSignal.h"
#include "platform/fake/FakeDesktop.h"
#include "run/ActionExecutor.h"

namespace quenvale::run::testing {

using Transcript = std::vector<std::string>;

// A line from its ten columns in index order.
inline model::Columns Line(std::string keyBoard, std::string x, std::string y, std::string button, std::string delay,
                           std::string title, std::string press, std::string cls, std::string filter,
                           std::string note) {
  return {std::move(keyBoard), std::move(x),   std::move(y),      std::move(button), std::move(delay),
          std::move(title),    std::move(press), std::move(cls), std::move(filter), std::move(note)};
}

// A "Window" line: keyword and its first operands, no wait.
inline model::Columns Keyword(std::string keyword, std::string x = "", std::string y = "", std::string button = "",
                              std::string delay = "0") {
  return Line(std::move(keyword), std::move(x), std::move(y), std::move(button), std::move(delay), "", "", "",
              std::string(model::kCategoryWindow), "");
}

inline model::Columns Click(std::string x, std::string y, std::string type, std::string title, std::string cls = "",
                            std::string delay = "0") {
  return model::ClickLine{std::move(x),     std::move(y),   std::move(type), std::move(delay),
                          std::move(title), std::move(cls), {}}
      .columns();
}

inline model::Columns Send(std::string keys, std::string title, std::string cls = "", std::string delay = "0") {
  return model::SendLine{std::move(keys), std::move(delay), std::move(title), std::move(cls), {}}.columns();
}

inline model::Columns Pixel(std::string mode, std::string x, std::string y, std::string button, std::string delay,
                            std::string title = "", std::string note = "") {
  return Line(std::string(model::kColorPixel), std::move(x), std::move(y), std::move(button), std::move(delay),
              std::move(title), "", std::move(mode), std::string(model::kCategoryWindow), std::move(note));
}

inline std::string Capture() { return std::string(model::kCaptureModeMarker); }

// The file text of a script made of `lines`, numbered from 1.
inline std::string ScriptText(std::initializer_list<model::Columns> lines) {
  std::vector<model::ScriptLine> rows;
  for (const auto& columns : lines) rows.emplace_back(std::to_string(rows.size() + 1), columns);
  return model::FormatScriptFile(rows);
}

// The fake desktop as every service, an executor on it and a stop request.
struct Rig {
  // Lines act as if their windows and files were there, unless a test says
  // otherwise.
  Rig() { desk.setActionsAlwaysSucceed(true); }

  platform::fake::FakeDesktop desk;
  Services services{desk, desk, desk, desk, desk, desk};
  ActionExecutor executor{services};
  platform::StopSignal stop;

  void run(const model::Columns& columns) { executor.Execute(columns, stop); }
  Transcript transcript() const { return desk.transcript(); }
};

}  // namespace quenvale::run::testing
