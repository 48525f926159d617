# Warning flags for the project's own targets (never applied to JUCE or third-party code).
add_library(talvo_warnings INTERFACE)
target_compile_options(talvo_warnings INTERFACE
    -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor)
