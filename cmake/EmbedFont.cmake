# Writes a C++ source that holds the bytes of INPUT as the array NAME with its size NAME_SIZE, in the
# namespace NAMESPACE (EditorFonts when not given).
#   cmake -DINPUT=<font file> -DOUTPUT=<source to write> -DNAME=<identifier> [-DNAMESPACE=<ns>] -P EmbedFont.cmake
if(NOT NAMESPACE)
    set(NAMESPACE EditorFonts)
endif()
if(NOT EXISTS "${INPUT}")
    message(FATAL_ERROR "Font file not found: ${INPUT} (scripts/setup.sh fetches the fonts)")
endif()

file(SIZE "${INPUT}" size)
file(READ "${INPUT}" hex HEX)

# 16 bytes per line.
string(REPEAT "[0-9a-f][0-9a-f]" 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," lines "${hex}")

get_filename_component(file_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${file_name} at build time; do not edit.
#include <cstddef>

namespace ${NAMESPACE}
{
extern const unsigned char ${NAME}[];
extern const size_t ${NAME}Size;
const unsigned char ${NAME}[] = {
${lines}};
const size_t ${NAME}Size = sizeof (${NAME});
} // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
