# Writes a C++ source that holds the bytes of INPUT and defines the embedded-model accessors.
#   cmake -DINPUT=<model file> -DOUTPUT=<source to write> -P EmbedModel.cmake
if(NOT EXISTS "${INPUT}")
    message(FATAL_ERROR "Model file not found: ${INPUT}")
endif()

file(SIZE "${INPUT}" size)
if(size EQUAL 0)
    message(FATAL_ERROR "Model file is empty: ${INPUT}")
endif()

file(READ "${INPUT}" hex HEX)

# 16 bytes per line.
string(REPEAT "[0-9a-f][0-9a-f]" 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," lines "${hex}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${name} at build time; do not edit.
#include \"EmbeddedModel.h\"

namespace
{
alignas (64) const unsigned char modelBytes[${size}] = {
${lines}};
} // namespace

namespace tavrin
{
const char* getEmbeddedModelData() { return reinterpret_cast<const char*> (modelBytes); }
size_t getEmbeddedModelSize() { return sizeof (modelBytes); }
} // namespace tavrin
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
