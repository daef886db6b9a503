/*
 * Resets the host configuration and checks that the first line width is 0.1 mm.
 */
#include <gtest/gtest.h>
#include "config/HostConfig.h"
TEST(Smoke, DefaultTable) { tarv::hostConfig().reset(); EXPECT_DOUBLE_EQ(tarv::hostConfig().lineDef[0], 0.1); }
