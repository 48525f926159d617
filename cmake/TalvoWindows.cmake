# What the Windows x64 tree needs beyond the Linux one (included only when cross-building for Windows).

# Programs and libraries go into one folder, beside one copy of ONNX Runtime; the plug-in bundle keeps
# its own folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
file(MAKE_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
file(COPY "${TALVO_ORT_LIBRARY}" DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

# The compiler's runtimes (libgcc, libstdc++, winpthread) linked in: a plug-in cannot count on finding
# them in a host's folders.
add_link_options(-static)

# The image codecs and zlib that JUCE compiles on Windows. Debian's JUCE never compiles its bundled
# copies (juce_core.h switches them off), so they come from Debian too: zlib as the mingw package,
# libpng and libjpeg-turbo from their Debian sources (scripts/setup.sh), built here.
find_library(TALVO_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(TALVO_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
    IMPORTED_LOCATION "${TALVO_ZLIB_STATIC}" INTERFACE_INCLUDE_DIRECTORIES "${TALVO_ZLIB_INCLUDE}")

set(TALVO_DEBIAN_SRC "${CMAKE_SOURCE_DIR}/third_party/debian-src")
set(png_src "${TALVO_DEBIAN_SRC}/libpng")
set(jpeg_src "${TALVO_DEBIAN_SRC}/libjpeg-turbo")
if(NOT EXISTS "${png_src}/png.h" OR NOT EXISTS "${jpeg_src}/jpeglib.h")
    message(FATAL_ERROR "The libpng and libjpeg-turbo sources are missing in ${TALVO_DEBIAN_SRC}: run scripts/setup.sh first")
endif()

# libpng with its stock configuration.
set(png_generated "${CMAKE_BINARY_DIR}/debian-src/libpng")
configure_file("${png_src}/scripts/pnglibconf.h.prebuilt" "${png_generated}/pnglibconf.h" COPYONLY)
add_library(talvo_png STATIC)
foreach(file png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio
             pngwrite pngwtran pngwutil)
    target_sources(talvo_png PRIVATE "${png_src}/${file}.c")
endforeach()
target_include_directories(talvo_png SYSTEM PUBLIC "${png_src}" "${png_generated}")
target_link_libraries(talvo_png PUBLIC ZLIB::ZLIB)
target_compile_definitions(talvo_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_POWERPC_VSX_OPT=0 PNG_INTEL_SSE_OPT=0)

# libjpeg-turbo through its own build (it generates its configuration headers), without its SIMD code
# (that needs an assembler for the host's object format).
include(ExternalProject)
set(jpeg_build "${CMAKE_BINARY_DIR}/debian-src/libjpeg-turbo")
ExternalProject_Add(talvo_jpeg_build
    SOURCE_DIR "${jpeg_src}"
    BINARY_DIR "${jpeg_build}"
    PREFIX "${jpeg_build}-prefix"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${TALVO_TOOLCHAIN_FILE}"
        -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_INSTALL_PREFIX=${jpeg_build}-prefix/unused"
        "-DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}"
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jpeg-static
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS "${jpeg_build}/libjpeg.a"
    EXCLUDE_FROM_ALL ON)
add_library(talvo_jpeg STATIC IMPORTED GLOBAL)
set_target_properties(talvo_jpeg PROPERTIES
    IMPORTED_LOCATION "${jpeg_build}/libjpeg.a"
    # Our jpeglib.h first (it includes the library's); the generated jconfig.h is in the build folder.
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/cmake/windows-include;${jpeg_build};${jpeg_src}")
add_dependencies(talvo_jpeg talvo_jpeg_build)

# Every compilation of JUCE gets them with its modules.
target_link_libraries(juce_core INTERFACE ZLIB::ZLIB)
target_link_libraries(juce_graphics INTERFACE talvo_png talvo_jpeg)
