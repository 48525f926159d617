#pragma once

// Whether the tests are built with a sanitizer (TALVO_SANITIZE), which makes the instrumented code
// several times slower: a bound on wall-clock time is scaled there, or left out where a scaled bound
// could no longer tell the fault it tests for.
namespace TestSupport
{
#if defined(__SANITIZE_THREAD__)
constexpr bool underSanitizer = true;
// ThreadSanitizer runs code 5 to 15 times slower.
constexpr double sanitizerSlowdown = 10.0;
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizer = true;
// AddressSanitizer with UndefinedBehaviorSanitizer: about 2 to 4 times.
constexpr double sanitizerSlowdown = 4.0;
#else
constexpr bool underSanitizer = false;
constexpr double sanitizerSlowdown = 1.0;
#endif

// Scheduling and computing slack in a wall-clock bound (not a time-out it adds to), in milliseconds.
constexpr double slackMs (double normalBuildMs) { return normalBuildMs * sanitizerSlowdown; }
} // namespace TestSupport
