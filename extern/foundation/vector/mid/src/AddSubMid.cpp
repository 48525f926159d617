/*
 * Compiles the shared AddSub3SSE.inl code under names ending in _Mid.
 */
#include "foundation/vector/AddSubKernels.h"

#include <immintrin.h>

#define SSE_NAME(name) name##_Mid
#include "AddSub3SSE.inl"
