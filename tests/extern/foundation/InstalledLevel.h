#pragma once

#include "foundation/tvrfDispatch.h"

#include <gtest/gtest.h>

namespace foundationtest
{
// One processor level's operation table, installed by hand whatever the machine's own level.
struct Level
{
    const char* name;
    int (*install)();
};

// Runs each test with the parameter's table installed, and restores the machine's selection after.
class InstalledLevel : public testing::TestWithParam<Level>
{
protected:
    void SetUp() override
    {
        tvrfInitDispatch (-1);
        GetParam().install();
    }

    void TearDown() override
    {
        tvrfResetDispatchForTesting();
        tvrfInitDispatch (-1);
    }
};
} // namespace foundationtest
