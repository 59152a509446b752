#pragma once

// Readable failure messages for model types.

#include <gtest/gtest.h>

#include <ostream>

#include "model/ScriptLine.h"

namespace quenvale::model {

inline void PrintTo(const ScriptLine& line, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(line.caption())) << " " << ::testing::PrintToString(line.allColumns());
}

}  // namespace quenvale::model
