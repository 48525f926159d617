#include "foundation/tvrfDispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// With TALVO_TEST_LEVEL set (SSE42, SSE3, SSE2 or Generic) the program runs with the foundation's
// processor level capped there, as on a processor that has no more: ctest runs the engines' programs
// so once more per level. Unset, it changes nothing.
class LevelCap : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* wanted = std::getenv ("TALVO_TEST_LEVEL");
        if (wanted == nullptr || *wanted == '\0')
            return;
        const struct
        {
            const char* name;
            int level;
        } levels[] = { { "SSE42", tvrfLevelSSE42 }, { "SSE3", tvrfLevelSSE3 }, { "SSE2", tvrfLevelSSE2 }, { "Generic", tvrfLevelGeneric } };
        for (const auto& l : levels)
            if (std::strcmp (l.name, wanted) == 0)
                level = l.level;
        ASSERT_NE (level, tvrfLevelNone) << "TALVO_TEST_LEVEL names no level: " << wanted;
        tvrfInitDispatch (level);
        if (tvrfGetProcessorLevel() != level)
            GTEST_SKIP() << "the processor lacks the level " << wanted;
    }

    void TearDown() override
    {
        if (level != tvrfLevelNone)
        {
            EXPECT_EQ (tvrfGetProcessorLevel(), level) << "a test changed the processor level";
        }
    }

private:
    int level = tvrfLevelNone;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new LevelCap);
} // namespace
