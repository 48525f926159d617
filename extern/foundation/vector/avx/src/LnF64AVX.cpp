/*
 * Compiles LnF64SSE.inl with SSE_NAME appending _AVX to names.
 */
#include "foundation/vector/LnKernels.h"

#include <immintrin.h>

#include <cstring>

#define SSE_NAME(name) name##_AVX
#include "LnF64SSE.inl"
