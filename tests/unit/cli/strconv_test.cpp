// Tests of the flag value spellings the parser accepts.
#include "cli/strconv.h"

#include <gtest/gtest.h>

namespace vx::cli {
namespace {

TEST(CliStrconv, ParseFloatAcceptsTheFlagSpellingsOnly) {
  for (const char* ok :
       {"1", "-1.5", "+.5", "5.", "1e3", "1E-3", "0x1p-2", "0X1.8P1", "inf", "-Infinity", "NaN"}) {
    SCOPED_TRACE(ok);
    EXPECT_TRUE(parseFloat(ok).has_value());
  }
  for (const char* bad :
       {"", ".", "e3", "1e", "1e+", " 1", "1 ", "0x10", "0x", "nan(1)", "-nan", "1_000", "infx"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseFloat(bad).has_value());
  }
}

}  // namespace
}  // namespace vx::cli
