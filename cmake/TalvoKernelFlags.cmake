# Compile flags of the per-instruction-set kernel builds, in one place. Each build is an object
# library whose flags stay PRIVATE; the rest of the project keeps the x86-64 baseline.
#
# Never -mavx2, -mfma or -march=native: a build must run on every processor its level admits.
# -ffp-contract=off keeps every product and sum rounded on its own, as the kernels promise;
# -fno-tree-loop-distribute-patterns keeps the compiler from turning fill loops into memset calls.
# (clang has no such switch; -fno-builtin-memset keeps its loop-idiom pass from making memset calls.)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TALVO_KERNEL_COMMON_FLAGS -ffp-contract=off -fno-builtin-memset)
else()
    set(TALVO_KERNEL_COMMON_FLAGS -ffp-contract=off -fno-tree-loop-distribute-patterns)
endif()
# What every AVX-built target needs, kernels or not (a benchmark's auto-vectorised loops too).
set(TALVO_AVX_FLAGS -mavx ${TALVO_AVX_ASM_FLAGS})
set(TALVO_KERNEL_FLAGS_AVX ${TALVO_AVX_FLAGS} ${TALVO_KERNEL_COMMON_FLAGS})
set(TALVO_KERNEL_FLAGS_SSE4 -msse4.2 ${TALVO_KERNEL_COMMON_FLAGS})
set(TALVO_KERNEL_FLAGS_SSE3 -msse3 ${TALVO_KERNEL_COMMON_FLAGS})
# The SSE3 build's operations that run on SSE2-only processors too.
set(TALVO_KERNEL_FLAGS_SSE2 ${TALVO_KERNEL_COMMON_FLAGS})

# talvo_add_kernel_build(<name> ISA <AVX|SSE4|SSE3|SSE2> SOURCES ...): an object library built for
# one instruction set, seeing the foundation's public headers.
function(talvo_add_kernel_build name)
    cmake_parse_arguments(ARG "" "ISA" "SOURCES" ${ARGN})
    if(NOT DEFINED TALVO_KERNEL_FLAGS_${ARG_ISA})
        message(FATAL_ERROR "talvo_add_kernel_build: unknown ISA '${ARG_ISA}'")
    endif()
    add_library(${name} OBJECT ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${TALVO_KERNEL_FLAGS_${ARG_ISA}})
    target_include_directories(${name} PRIVATE
        ${TALVO_FOUNDATION_DIR}/include ${TALVO_FOUNDATION_DIR}/vector/include
        ${TALVO_FOUNDATION_DIR}/vector/sse-common)
    target_link_libraries(${name} PRIVATE talvo_warnings)
endfunction()

# talvo_kernel_source_isa(<ISA> <source>...): sources of one object library that need another
# instruction set than the rest of it (the SSE3 build's SSE3 operations).
function(talvo_kernel_source_isa isa)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${TALVO_KERNEL_FLAGS_${isa}}")
endfunction()

# talvo_kernel_rounding_math(<source>...): kernels that change or read the MXCSR around their
# arithmetic; -frounding-math keeps the compiler from folding or moving that arithmetic past it.
function(talvo_kernel_rounding_math)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -frounding-math)
endfunction()
