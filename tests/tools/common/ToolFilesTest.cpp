#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Runs that start together into one new nested folder all find it made, though only one of them made
// each level: the others' mkdir failed with "exists".
TEST (ToolFiles, RunsCreatingOneNestedFolderAtOnceAllSucceed)
{
    const auto root = juce::File::createTempFile ("talvo-tool-files");
    ASSERT_TRUE (root.createDirectory());
    constexpr int numThreads = 8;
    int failures = 0;

    for (int round = 0; round < 50; ++round)
    {
        const auto folder = root.getChildFile (juce::String (round)).getChildFile ("a").getChildFile ("stems");
        std::atomic<int> waiting { numThreads };
        std::atomic<int> failed { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([&]
            {
                // All start at once, so that their checks and mkdirs interleave.
                waiting.fetch_sub (1);

                while (waiting.load() > 0)
                    std::this_thread::yield();

                if (! ToolFiles::createFolder (folder))
                    failed.fetch_add (1);
            });

        for (auto& thread : threads)
            thread.join();

        failures += failed.load();
        EXPECT_TRUE (folder.isDirectory());
    }

    EXPECT_EQ (failures, 0);
    root.deleteRecursively();
}

// A path that cannot be a folder (a file is in the way) is still a failure.
TEST (ToolFiles, AFileInTheWayIsNotAFolder)
{
    const auto file = juce::File::createTempFile ("talvo-tool-files");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (ToolFiles::createFolder (file));
    EXPECT_FALSE (ToolFiles::createFolder (file.getChildFile ("stems")));
    file.deleteFile();
}
} // namespace
