#include <gtest/gtest.h>

#include "model/Error.h"
#include "model/SystemText.h"

namespace quenvale {
namespace {

using namespace std::string_literals;

TEST(SystemText, ATextWithANulIsRefusedAndShownAroundIt) {
  EXPECT_STREQ(SystemText("/tmp/báo cáo.odt"s).c_str(), "/tmp/báo cáo.odt");
  EXPECT_THROW(SystemText("/home/an/victim\0.bak"s), Error);
  EXPECT_EQ(NulMessage("/home/an/victim\0.bak"s), R"(Cannot use "/home/an/victim\u0000.bak": it holds a NUL character (U+0000))");

  // A long text shows 60 bytes before the NUL and 20 after, never cut inside a character.
  std::string many;
  for (int i = 0; i < 40; ++i) many += "ố";
  std::string before, after;
  for (int i = 0; i < 19; ++i) before += "ố";
  for (int i = 0; i < 7; ++i) after += "ố";
  EXPECT_EQ(NulMessage(many + "x\0"s + many),
            "Cannot use \"…" + before + "x\\u0000" + after + "…\": it holds a NUL character (U+0000)");
}

}  // namespace
}  // namespace quenvale
