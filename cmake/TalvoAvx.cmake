# Flags for every file compiled with AVX code. GCC's Win64 target keeps the stack 16-byte aligned and
# does not realign it for 32-byte spills, yet emits aligned moves for them: the assembler turns every
# aligned vector move into its unaligned form there. Elsewhere the list is empty.
#   (TalvoKernelFlags adds them to TALVO_AVX_FLAGS, the kernel builds' -mavx)
#   talvo_avx_sources(src/KernelsAVX.cpp)          (on single files of a mixed target)
set(TALVO_AVX_ASM_FLAGS "")
if(MINGW)
    list(APPEND TALVO_AVX_ASM_FLAGS -Wa,-muse-unaligned-vector-move)
endif()

function(talvo_avx_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${TALVO_AVX_ASM_FLAGS})
endfunction()
