/*
 * Compiles the shared AddSub3SSE.inl code under names ending in _SSE3.
 */
#include "foundation/vector/AddSubKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_SSE3
#include "AddSub3SSE.inl"
