/*
 * Compiles the code of ExtremumTypesSSE.inl under names ending in _SSE3.
 */
#include "foundation/vector/ExtremumKernels.h"

#include <immintrin.h>

#include <cstring>

#define SSE_NAME(name) name##_SSE3
#include "ExtremumTypesSSE.inl"
