/*
 * Builds the kernels of ComplexTypesSSE.inl under names ending in _AVX.
 */
#include "foundation/vector/ComplexTypeKernels.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

// Both macros must be defined before the include that uses them.
#define SSE_NAME(name) name##_AVX
#define COMPLEX_I16_SCALED_ONLY
#include "ComplexTypesSSE.inl"
