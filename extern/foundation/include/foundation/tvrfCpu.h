#pragma once

#include <cstdint>

// Leaf probes of the processor: cpuid, xgetbv, rdtsc, fxsave and the x87 / SSE control and status
// registers. The probes only read processor state and may run on any thread; the control-word
// helpers change the calling thread's floating-point environment.
namespace tavrin::cpu
{
// cpuid and xgetbv go through these hooks so that tests can stand in for any processor.
struct ProbeHooks
{
    void (*cpuid) (uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
    uint64_t (*xgetbv) (uint32_t xcr);
};

// Replaces the hardware probes (null restores them). Tests only; not thread-safe.
void setProbeHooksForTesting (const ProbeHooks* hooks);

void cpuid (uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
uint64_t xgetbv (uint32_t xcr);

// Probes used by the kernels' processor queries.
int cpuidAvailable();
int getMaxCpuidLeaf();
int isAvxUsable();
int isGenuineIntel();

struct CacheDescriptor
{
    int32_t descriptor;
    int32_t size;
};
// The size given by the first table entry (ended by descriptor 0) matching a cpuid leaf-2 byte, else -1.
int readCacheDescriptors (const CacheDescriptor* table);

// Probes and helpers nothing in this product calls.
int hasTsc();
int hasMmx();
int hasSse();
int hasSse2();
int hasSeveralLogicalProcessors();
int hasSse3();
int hasLongMode();
int hasSsse3();
int hasSse41();
int hasSse42();
int hasMovbe();
int getCoresPerPackage();

struct ProcessorDescription
{
    int32_t family, stepping, model, processorType;
    int32_t leaf1Edx, leaf2Eax, leaf2Edx;
    int32_t mmx, unused, sse, sse2, severalLogicalProcessors, sse3, longMode, ssse3;
    int32_t coresPerPackage, sse41, sse42, extendedFamily, extendedModel, movbe, avx, osxsave;
};
static_assert (sizeof (ProcessorDescription) == 23 * sizeof (int32_t));

// Fills the record; returns leaf 2 EAX.
int32_t describeProcessor (ProcessorDescription& record);

uint64_t readTimeStampCounter();

// Portable floating-point control word (the C runtime's layout).
namespace fp
{
    constexpr uint32_t invalid = 0x10, denormal = 0x80000, zeroDivide = 0x8, overflow = 0x4, underflow = 0x2,
                       inexact = 0x1;
    constexpr uint32_t roundMask = 0x300, roundNearest = 0x000, roundDown = 0x100, roundUp = 0x200,
                       roundTowardZero = 0x300;
    constexpr uint32_t precisionMask = 0x30000, precision64 = 0x00000, precision53 = 0x10000, precision24 = 0x20000;
    constexpr uint32_t infinityControl = 0x40000;
    constexpr uint32_t exceptionMask = invalid | denormal | zeroDivide | overflow | underflow | inexact;

    // Conversions between the x87 control / status words and the portable words.
    uint32_t x87ControlToPortable (uint16_t hardware);
    uint16_t portableToX87Control (uint32_t portable);
    uint32_t x87StatusToPortable (uint16_t hardware);
} // namespace fp

uint32_t resetSseControl();                          // returns the old MXCSR, loads 0x1F80
uint16_t setX87ControlWord (uint16_t value, uint16_t mask); // returns the old word
uint16_t getX87ControlWord();
uint16_t getX87StatusWord();
uint16_t getAndClearX87Status();
uint32_t setMxcsr (uint32_t value, uint32_t mask);   // returns the old MXCSR
uint32_t getMxcsr();
int isNaN (double value);
int isFinite (double value);
void setSseRounding (uint32_t value);               // value in bits 13-14
void loadMxcsr (uint32_t value);
int isDenormalsAreZeroSupported();
uint32_t setX87ControlWordPortable (uint32_t value, uint32_t mask); // returns the combined portable word
uint32_t getX87StatusPortable();
uint32_t getAndClearX87StatusPortable();
uint16_t setX87ControlWordIfChanged (uint16_t value, uint16_t mask); // returns the old word
void loadX87ControlWord (uint16_t value);
} // namespace tavrin::cpu
