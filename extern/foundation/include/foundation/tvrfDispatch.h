#pragma once

#include <atomic>
#include <cstddef>

// The foundation library's process-wide table of vector operations and the real-FFT factory, filled
// once for the best processor level, and its aligned allocator. After selection the table is
// read-only and shared by every thread.

class CtvrfFFT_If;

// Slots in table order; every arithmetic slot takes int element counts and returns the kernel's status
// (which callers ignore).
struct TvrfDispatchTable
{
    float* (*allocFloats) (int count);                                             // 0
    void (*freeFloats) (float** array);                                            // 1
    int (*zero) (float* srcDst, int len);                                          // 2
    int (*maxIndex) (const float* src, float* max, int* index, int len);           // 3
    int (*minIndex) (const float* src, float* min, int* index, int len);           // 4
    int (*mean) (const float* src, float* out, int len);                           // 5
    int (*stdDev) (const float* src, float* out, int len);                         // 6
    int (*rms) (const float* src, float* out, int len);                            // 7
    int (*maxEvery) (float* srcDst, const float* src, int len);                    // 8
    int (*add) (float* srcDst, const float* src, int len);                         // 9
    int (*addConst) (float* srcDst, float value, int len);                         // 10
    int (*sub) (float* srcDst, const float* src, int len);                         // 11
    int (*mul) (float* srcDst, const float* src, int len);                         // 12
    int (*mulConst) (float* srcDst, float value, int len);                         // 13
    int (*div) (float* srcDst, const float* src, int len);                         // 14
    int (*addProduct) (float* srcDst, const float* src1, const float* src2, int len); // 15
    int (*abs) (float* srcDst, int len);                                           // 16
    int (*exp) (float* srcDst, int len);                                           // 17
    int (*sqrt) (float* srcDst, int len);                                          // 18
    int (*lnWithFloor) (float* srcDst, float level, float value, int len);         // 19
    int (*dotProduct) (const float* src1, const float* src2, float* out, int len); // 20
    int (*replaceBelow) (float* srcDst, float level, float value, int len);        // 21
    int (*replaceAbove) (float* srcDst, float level, float value, int len);        // 22
    int (*packedFromSplit) (float* packed, const float* re, const float* im, int n); // 23
    int (*splitFromPacked) (float* re, float* im, const float* packed, int n);     // 24
    int (*complexAdd) (float* srcDst, const float* src, int count);                // 25
    int (*packedMul) (float* srcDst, const float* src, int pairs);                 // 26
    void (*noOperation)();                                                         // 27
    int (*packedPhase) (float* out, float* packed, int pairs);                     // 28
    int (*packedMulAdd) (float* srcDst, const float* src1, const float* src2, int pairs); // 29
    int (*packedMagnitude) (float* out, float* packed, int pairs);                 // 30
    int (*packedConjugate) (float* packed, int len);                               // 31
    int (*wrapPhase) (float* dst, const float* src, int len);                      // 32
    int (*sinCos) (float* sine, float* cosine, const float* src, int len);         // 33
    int (*twice) (int n);                                                          // 34
    int (*twicePlusOne) (int n);                                                   // 35
    int (*createFFT) (CtvrfFFT_If** handle, int blockSize, int zeroPadFactor, int windowType); // 36
    int (*destroyFFT) (CtvrfFFT_If** handle);                                      // 37
};
static_assert (sizeof (TvrfDispatchTable) == 38 * sizeof (void*), "the table has 38 slots");

// Zero until the first selection.
extern TvrfDispatchTable tvrfDispatchTable;

enum TvrfLevel : int
{
    tvrfLevelNone = -1,
    tvrfLevelGeneric = 0,
    tvrfLevelSSE2 = 3,
    tvrfLevelSSE3 = 4,
    tvrfLevelSSE42 = 5,
    tvrfLevelAVX = 6
};

// Selects the best level not above maxLevel (-1: no cap) and fills the table. Once selected, a call
// with -1 or a cap at or above the current level changes nothing; a lower cap can only lower it.
void tvrfInitDispatch (int maxLevel);

extern std::atomic<bool> tvrfDispatchInitialised;

// The table, selected on first use if no initialiser has run yet (a static object of another
// translation unit may call before ours have).
inline const TvrfDispatchTable& tvrf()
{
    if (! tvrfDispatchInitialised.load (std::memory_order_acquire))
        tvrfInitDispatch (-1);
    return tvrfDispatchTable;
}

int tvrfGetProcessorLevel();

// Alignment of the float arrays of slot 0 at a level: 32 bytes for AVX, 16 for SSE, 8 generic.
int tvrfAlignmentForLevel (int level);

// Aligned heap memory; throw std::bad_alloc when the heap is exhausted. Memory from these two is
// released only with tvrfAlignedFree; the reallocation keeps the contents up to the smaller size.
void* tvrfAlignedMalloc (size_t bytes, int alignment);
void* tvrfAlignedRealloc (void* pointer, size_t bytes, int alignment);
void tvrfAlignedFree (void* pointer);

// Per-level installers: fill slots 0 to 33, 36 and 37 with the portable loops, then with the entries
// the level's kernel build carries (the SSE2 level: the SSE3 build's SSE2-only ones); return the level.
int installGenericTable();
int installSse2Table();
int installSse3Table();
int installSse42Table();
int installAvxTable();

// Forgets the selection (table zero, level -1). Tests only.
void tvrfResetDispatchForTesting();
