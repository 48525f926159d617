/*
 * Compiles the code of MagnitudeTypesSSE.inl under names ending in _Mid.
 */
#include "foundation/vector/TypedKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_Mid

#include "MagnitudeTypesSSE.inl"
