/*
 * Turns a failed check into a std::runtime_error whose text names the operation, the condition,
 * the file and the line; control does not return to the caller.
 */
#include "Algorithms/Precondition.h"

#include <sstream>
#include <stdexcept>

namespace tavrin::detail
{
void throwPreconditionViolation (const char* operation, const char* expression, const char* file, int line)
{
    std::ostringstream text;
    text << operation << ", condition violated: \"" << expression << "\" (in file " << file << ", line " << line << ")";
    throw std::runtime_error (text.str());
}
} // namespace tavrin::detail
