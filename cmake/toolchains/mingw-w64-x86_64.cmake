# Cross-build for Windows x64 with Debian's mingw-w64 (the posix thread model, which std::thread needs).
#   cmake -S . -B build-win --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# Its own path, for the sub-builds (libjpeg-turbo) to use.
set(TALVO_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_FILE}")

set(TALVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVO_MINGW_TRIPLET}-windres)

# Libraries and headers from the mingw sysroot only; programs (juceaide) and CMake packages (JUCE's
# own helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Debian's JUCE lies under the build machine's library folder.
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)

# Tests run under Wine (scripts/test-windows.sh prepares the prefix and the server).
find_program(TALVO_WINE wine)
if(TALVO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TALVO_WINE}")
endif()
