#pragma once

#include <juce_core/juce_core.h>

// Runs a program to its end, as a user runs a tool, and reports what the system measured of it.
namespace TestSupport
{
struct ChildRunResult
{
    bool started = false;
    int exitCode = -1;           // -1 when it did not exit normally
    juce::String output;         // standard output and standard error, interleaved
    long maximumResidentKb = 0;  // the child's peak resident set, from wait4
};

struct ChildRunOptions
{
    // The largest file the child may write (RLIMIT_FSIZE), in bytes; 0 for no limit. Writes beyond it
    // fail as on a full disk (EFBIG; SIGXFSZ is ignored).
    long fileSizeLimit = 0;
    // The folder the child starts in; empty for this process's own.
    juce::String workingDirectory;
};

ChildRunResult runChild (const juce::StringArray& arguments, ChildRunOptions options = {});
} // namespace TestSupport
