/*
 * Calls a function defined elsewhere, so the test builds only if it links.
 */
#include <gtest/gtest.h>

namespace plc_interfaces { int anchor(); }

TEST(Interfaces, Links) { EXPECT_EQ(plc_interfaces::anchor(), 0); }
