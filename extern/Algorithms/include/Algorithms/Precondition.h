#pragma once

// Precondition checks of the signal-processing classes. A failed check throws std::runtime_error with
// "Cannot prepare" or "Cannot process", ", condition violated: \"", the expression, "\" (in file ",
// the source file, ", line ", the line and ")".
namespace tavrin::detail
{
[[noreturn]] void throwPreconditionViolation (const char* operation, const char* expression, const char* file, int line);
} // namespace tavrin::detail

#define TAVRIN_CHECK_PREPARE(condition)                                                                        \
    do                                                                                                         \
    {                                                                                                          \
        if (! (condition))                                                                                     \
            ::tavrin::detail::throwPreconditionViolation ("Cannot prepare", #condition, __FILE__, __LINE__);  \
    } while (false)

#define TAVRIN_CHECK_PROCESS(condition)                                                                        \
    do                                                                                                         \
    {                                                                                                          \
        if (! (condition))                                                                                     \
            ::tavrin::detail::throwPreconditionViolation ("Cannot process", #condition, __FILE__, __LINE__);  \
    } while (false)
