/*
 * Compiles the code of LnF64SSE.inl under names ending in _SSE3.
 */
#include "foundation/vector/LnKernels.h"

#include <immintrin.h>

#include <cstring>

#define SSE_NAME(name) name##_SSE3
#include "LnF64SSE.inl"
