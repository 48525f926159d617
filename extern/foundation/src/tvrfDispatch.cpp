/*
 * Fills the global table of function pointers through which vector operations and FFT objects are
 * reached, choosing the best level that the processor and an optional cap allow. An installer
 * writes the portable loops first, lays its kernels over them, then sets the matching allocator
 * and FFT handle functions, so an operation its build lacks still has a working slot.
 * tvrfInitDispatch picks the installer, records the level and sets the initialised flag last. The
 * same function serves the selectors at program load and later calls that lower the level.
 */
#include "foundation/tvrfDispatch.h"

#include "tvrfGenericKernels.h"
#include "foundation/vector/CpuFeatures.h"
#include "foundation/vector/VectorKernelTable.h"
#include "foundation/tvrfCpu.h"

#include <climits>
#include <cmath>
#include <cstring>

TvrfDispatchTable tvrfDispatchTable {};
// Constant-initialised, so it is already false if a load-time selector in another source file runs
// before this file's own constructors.
std::atomic<bool> tvrfDispatchInitialised { false };

namespace
{
int processorLevel = tvrfLevelNone;

// The alignment is a template argument so that each level's allocator fits the same slot, which
// takes only a count.
template <int alignment>
float* allocFloats (int count)
{
    // A negative count is treated as zero; cast directly, it would become a huge size_t.
    return static_cast<float*> (tvrfAlignedMalloc (size_t (count > 0 ? count : 0) * sizeof (float), alignment));
}

void freeFloats (float** array)
{
    // Takes the address of the caller's pointer so that it can be cleared, which turns a repeated
    // free into a no-op.
    if (array != nullptr && *array != nullptr)
    {
        tvrfAlignedFree (*array);
        *array = nullptr;
    }
}

// Every level starts from the portable loops.
void installPortableSlots (TvrfDispatchTable& t)
{
    using namespace tavrin;
    // One free function serves every level, because the allocator keeps the raw address in a
    // header below each block. A block allocated at one alignment can therefore still be freed
    // after the table has changed level.
    t.freeFloats = freeFloats;
    t.zero = generic::zero;
    t.maxIndex = generic::maxIndex;
    t.minIndex = generic::minIndex;
    t.mean = generic::mean;
    t.stdDev = generic::stdDev;
    t.rms = generic::rms;
    t.maxEvery = generic::maxEvery;
    t.add = generic::add;
    t.addConst = generic::addConst;
    t.sub = generic::sub;
    t.mul = generic::mul;
    t.mulConst = generic::mulConst;
    t.div = generic::div;
    t.addProduct = generic::addProduct;
    t.abs = generic::abs;
    t.exp = generic::exp;
    t.sqrt = generic::sqrt;
    t.lnWithFloor = generic::lnWithFloor;
    t.dotProduct = generic::dotProduct;
    t.replaceBelow = generic::replaceBelow;
    t.replaceAbove = generic::replaceAbove;
    t.packedFromSplit = generic::packedFromSplit;
    t.splitFromPacked = generic::splitFromPacked;
    t.complexAdd = generic::complexAdd;
    t.packedMul = generic::packedMul;
    t.noOperation = generic::noOperation;
    t.packedPhase = generic::packedPhase;
    t.packedMulAdd = generic::packedMulAdd;
    t.packedMagnitude = generic::packedMagnitude;
    t.packedConjugate = generic::packedConjugate;
    t.wrapPhase = generic::wrapPhase;
    t.sinCos = generic::sinCos;
}

// Then the build's entries over them, each behind a slot of the table's argument order. An entry the
// build does not carry yet (null) leaves the portable loop; with sse2Only, so do the operations whose
// build uses SSE3 instructions. K is a constant table, so every slot calls its entry directly (plain
// ifs: under the sanitizers GCC does not take a function's address as a constant expression).
template <const tavrin::kernels::VectorKernelTable& K>
void installKernels (TvrfDispatchTable& t, bool sse2Only)
{
    // The numbers passed to allowed identify operations for usesSse3Instructions, so each must
    // belong to the slot it guards. A wrong number could put SSE3 code into the SSE2 table.
    const auto allowed = [sse2Only] (int operation)
    { return ! (sse2Only && tavrin::kernels::usesSse3Instructions (operation)); };

    if (K.vecZero != nullptr)
        t.zero = [] (float* d, int n) { return K.vecZero (d, n); };
    // The slot takes level, value, length, but the kernel takes length, level, value. Passing them
    // in slot order would still compile, because int and float convert into each other.
    if (K.vecReplaceBelow != nullptr)
        t.replaceBelow = [] (float* d, float level, float value, int n) { return K.vecReplaceBelow (d, n, level, value); };
    if (K.vecReplaceAbove != nullptr)
        t.replaceAbove = [] (float* d, float level, float value, int n) { return K.vecReplaceAbove (d, n, level, value); };
    if (K.vecAddConst != nullptr)
        t.addConst = [] (float* d, float value, int n) { return K.vecAddConst (value, d, n); };
    if (K.vecMulConst != nullptr)
        t.mulConst = [] (float* d, float value, int n) { return K.vecMulConst (value, d, n); };
    if (K.vecAdd != nullptr)
        t.add = [] (float* d, const float* s, int n) { return K.vecAdd (s, d, n); };
    if (K.vecSub != nullptr)
        t.sub = [] (float* d, const float* s, int n) { return K.vecSub (s, d, n); };
    if (K.vecMul != nullptr)
        t.mul = [] (float* d, const float* s, int n) { return K.vecMul (s, d, n); };
    if (K.vecAddProduct != nullptr)
        t.addProduct = [] (float* d, const float* s1, const float* s2, int n) { return K.vecAddProduct (s1, s2, d, n); };
    if (K.vecDiv != nullptr)
        t.div = [] (float* d, const float* s, int n) { return K.vecDiv (s, d, n); };
    if (K.vecSqrt != nullptr)
        if (allowed (10))
            t.sqrt = [] (float* d, int n) { return K.vecSqrt (d, n); };
    if (K.vecAbs != nullptr)
        if (allowed (11))
            t.abs = [] (float* d, int n) { return K.vecAbs (d, n); };
    // The table's mean and standard deviation take the blocked sums (hint 1).
    if (K.vecMean != nullptr)
        if (allowed (15))
            t.mean = [] (const float* s, float* out, int n) { return K.vecMean (s, n, out, 1); };
    if (K.vecStdDev != nullptr)
        if (allowed (16))
            t.stdDev = [] (const float* s, float* out, int n) { return K.vecStdDev (s, n, out, 1); };
    if (K.vecMaxIndex != nullptr)
        if (allowed (17))
            t.maxIndex = [] (const float* s, float* m, int* i, int n) { return K.vecMaxIndex (s, n, m, i); };
    if (K.vecMinIndex != nullptr)
        if (allowed (18))
            t.minIndex = [] (const float* s, float* m, int* i, int n) { return K.vecMinIndex (s, n, m, i); };
    if (K.vecMaxEvery != nullptr)
        if (allowed (19))
            t.maxEvery = [] (float* d, const float* s, int n) { return K.vecMaxEvery (s, d, n); };
    if (K.vecDotProduct != nullptr)
        if (allowed (21))
            t.dotProduct = [] (const float* s1, const float* s2, float* out, int n) { return K.vecDotProduct (s1, s2, n, out); };
    // Pair 0 of the slot's layout holds the two real bins: the kernel's even packed length.
    if (K.packedMul != nullptr)
        if (allowed (22))
            t.packedMul = [] (float* d, const float* s, int pairs)
            { return pairs > INT_MAX / 2 ? tavrin::kernels::status::badSize : K.packedMul (s, d, pairs > 0 ? 2 * pairs : pairs); };
    // Root mean square: the norm over the square root of the length.
    if (K.vecNormL2 != nullptr)
        if (allowed (23))
            t.rms = [] (const float* s, float* out, int n)
            {
                float norm;
                // The norm goes into a local, so out is written only after the kernel reports ok.
                // A null out is passed on as a null result pointer.
                const auto result = K.vecNormL2 (s, n, out != nullptr ? &norm : nullptr);
                // Four samples of 2 have the norm 4, and 4 / sqrt(4) gives the root mean square 2.
                if (result == tavrin::kernels::status::ok)
                    *out = norm / std::sqrt (float (n));
                return result;
            };
    if (K.vecExp != nullptr)
        if (allowed (13))
            t.exp = [] (float* d, int n) { return K.vecExp (d, n); };
    // The floor first, then the logarithm of what is left.
    if (K.vecLn != nullptr && K.vecReplaceBelow != nullptr)
        t.lnWithFloor = [] (float* d, float level, float value, int n)
        {
            // Any nonzero status ends the call before the logarithm, leaving the data as the first
            // kernel left it. Both steps work in place on d.
            if (const auto s = K.vecReplaceBelow (d, n, level, value))
                return s;
            return K.vecLn (d, n);
        };
}

// The sine-cosine slot takes (sine, cosine, source, length); the entries take the source first.
template <tavrin::kernels::KernelStatus (*sinCos) (const float*, float*, float*, int)>
void installSinCos (TvrfDispatchTable& t)
{
    // The kernel is a template argument, so the lambda captures nothing and converts to the plain
    // function pointer that the slot holds.
    t.sinCos = [] (float* sine, float* cosine, const float* src, int n) { return sinCos (src, sine, cosine, n); };
}

// One of the three load-time selections of the processor level.
const struct SelectAtLoad
{
    // The order of static constructors across source files is not fixed, so several files make
    // this call. The first one selects a level without a cap, and the others return at the
    // initialised test.
    SelectAtLoad() { tvrfInitDispatch (-1); }
} selectAtLoad;
} // namespace

// Real-FFT handle functions per level, defined with the FFT class family.
extern int tvrfFFTCreateInstanceGen (CtvrfFFT_If**, int, int, int);
extern int tvrfFFTDestroyInstanceGen (CtvrfFFT_If**);
extern int tvrfFFTCreateInstanceAVX (CtvrfFFT_If**, int, int, int);
extern int tvrfFFTDestroyInstanceAVX (CtvrfFFT_If**);
extern int tvrfFFTCreateInstanceSSE4 (CtvrfFFT_If**, int, int, int);
extern int tvrfFFTDestroyInstanceSSE4 (CtvrfFFT_If**);
extern int tvrfFFTCreateInstanceSSE3 (CtvrfFFT_If**, int, int, int);
extern int tvrfFFTDestroyInstanceSSE3 (CtvrfFFT_If**);
extern int tvrfFFTCreateInstanceSSE2 (CtvrfFFT_If**, int, int, int);
extern int tvrfFFTDestroyInstanceSSE2 (CtvrfFFT_If**);

// Leaves out the kernel overlay. Like the other installers it returns its own level, which
// tvrfInitDispatch stores as the current one.
int installGenericTable()
{
    installPortableSlots (tvrfDispatchTable);
    tvrfDispatchTable.allocFloats = allocFloats<8>;
    tvrfDispatchTable.createFFT = tvrfFFTCreateInstanceGen;
    // The create and destroy functions must come from the same level, because a destroyer accepts
    // only its own level's objects.
    tvrfDispatchTable.destroyFFT = tvrfFFTDestroyInstanceGen;
    return tvrfLevelGeneric;
}

int installSse3Table()
{
    installPortableSlots (tvrfDispatchTable);
    // Must follow installPortableSlots, which would otherwise overwrite the kernels with the
    // portable loops.
    installKernels<tavrin::kernels::vectorKernelsSSE3> (tvrfDispatchTable, false);
    installSinCos<tavrin::kernels::vecSinCos_SSE3> (tvrfDispatchTable);
    tvrfDispatchTable.allocFloats = allocFloats<16>;
    tvrfDispatchTable.createFFT = tvrfFFTCreateInstanceSSE3;
    tvrfDispatchTable.destroyFFT = tvrfFFTDestroyInstanceSSE3;
    return tvrfLevelSSE3;
}

int installSse2Table()
{
    installPortableSlots (tvrfDispatchTable);
    // Uses the same kernel table as the SSE3 level; true holds back the operations that contain
    // SSE3 instructions, which then stay on the portable loops.
    installKernels<tavrin::kernels::vectorKernelsSSE3> (tvrfDispatchTable, true);
    installSinCos<tavrin::kernels::vecSinCos_SSE3> (tvrfDispatchTable);
    tvrfDispatchTable.allocFloats = allocFloats<16>;
    tvrfDispatchTable.createFFT = tvrfFFTCreateInstanceSSE2;
    tvrfDispatchTable.destroyFFT = tvrfFFTDestroyInstanceSSE2;
    return tvrfLevelSSE2;
}

int installSse42Table()
{
    installPortableSlots (tvrfDispatchTable);
    installKernels<tavrin::kernels::vectorKernelsSSE4> (tvrfDispatchTable, false);
    // This slot is replaced without a null test, so a sine-cosine kernel must exist for each level
    // that calls installSinCos.
    installSinCos<tavrin::kernels::vecSinCos_SSE4> (tvrfDispatchTable);
    tvrfDispatchTable.allocFloats = allocFloats<16>;
    tvrfDispatchTable.createFFT = tvrfFFTCreateInstanceSSE4;
    tvrfDispatchTable.destroyFFT = tvrfFFTDestroyInstanceSSE4;
    return tvrfLevelSSE42;
}

int installAvxTable()
{
    installPortableSlots (tvrfDispatchTable);
    installKernels<tavrin::kernels::vectorKernelsAVX> (tvrfDispatchTable, false);
    installSinCos<tavrin::kernels::vecSinCos_AVX> (tvrfDispatchTable);
    // 32 bytes is the width of an AVX register. tvrfAlignmentForLevel repeats the alignment of
    // each level, so the two must change together.
    tvrfDispatchTable.allocFloats = allocFloats<32>;
    tvrfDispatchTable.createFFT = tvrfFFTCreateInstanceAVX;
    tvrfDispatchTable.destroyFFT = tvrfFFTDestroyInstanceAVX;
    return tvrfLevelAVX;
}

void tvrfInitDispatch (int maxLevel)
{
    // Once initialised, a call does work only if its cap is below the current level. At SSE4.2, a
    // cap of SSE3 installs again, while -1 or AVX returns at once, so a lowered level is not
    // raised by a later call. The acquire load pairs with the release store at the end: a thread
    // that sees true also sees the filled table.
    if (tvrfDispatchInitialised.load (std::memory_order_acquire) && (maxLevel == -1 || maxLevel >= processorLevel))
        return;

    // These two slots do not depend on the level, so they are set here and not by the installers.
    tvrfDispatchTable.twice = tavrin::generic::twice;
    tvrfDispatchTable.twicePlusOne = tavrin::generic::twicePlusOne;

    // Gives a complete table even when no test below succeeds. Installation writes the live table
    // in place, so no other thread may be calling through it during a change of level.
    processorLevel = installGenericTable();

    uint64_t mask = 0;
    tavrin::kernels::CpuRegisters regs {};
    tavrin::kernels::cpuGetFeatures (&mask, &regs);
    const auto ecx = regs.words[2], edx = regs.words[3];
    auto bit = [] (uint32_t value, int index) { return ((value >> index) & 1u) != 0; };

    namespace feature = tavrin::kernels::feature;
    // isAvxUsable is the one test of the AVX state (leaf 1 AVX and OSXSAVE, then XCR0).
    const bool avxUsable = (mask & (feature::avx | feature::avxOsState)) != 0 && tavrin::cpu::isAvxUsable() != 0;
    // A negative maxLevel means no cap, expressed as the highest level.
    const int cap = maxLevel < 0 ? tvrfLevelAVX : maxLevel;

    // Tests run from the highest level down and the first match wins, which relies on the level
    // constants rising in that order. On an AVX machine with the cap at SSE3, the first two tests
    // fail on the cap and the SSE3 table is installed.
    if (avxUsable && cap >= tvrfLevelAVX)
        processorLevel = installAvxTable();
    else if (bit (ecx, 20) && cap >= tvrfLevelSSE42)
        processorLevel = installSse42Table();
    else if (bit (ecx, 0) && cap >= tvrfLevelSSE3)
        processorLevel = installSse3Table();
    else if (bit (edx, 26) && cap >= tvrfLevelSSE2)
        processorLevel = installSse2Table();

    // Stored last, so that the flag never announces a table that is still being filled.
    tvrfDispatchInitialised.store (true, std::memory_order_release);
}

int tvrfGetProcessorLevel() { return processorLevel; }

int tvrfAlignmentForLevel (int level)
{
    // Matches the alignment that each installer gives allocFloats; an unknown level gets the
    // generic 8.
    switch (level)
    {
        case tvrfLevelAVX: return 32;
        case tvrfLevelSSE42:
        case tvrfLevelSSE3:
        case tvrfLevelSSE2: return 16;
        default: return 8;
    }
}

void tvrfResetDispatchForTesting()
{
    // Clearing the flag makes the next tvrfInitDispatch select again. Until then every slot is
    // null, so nothing may call through the table, not even to free memory with freeFloats.
    tvrfDispatchInitialised.store (false, std::memory_order_release);
    // Clearing by bytes requires the table to remain a plain structure of trivially copyable
    // members.
    std::memset (&tvrfDispatchTable, 0, sizeof tvrfDispatchTable);
    processorLevel = tvrfLevelNone;
    tavrin::kernels::resetCpuFeatureCacheForTesting();
}
