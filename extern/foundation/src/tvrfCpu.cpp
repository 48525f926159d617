/*
 * Reports x86 processor features and reads or changes the floating-point control state of the
 * calling thread. Feature queries go through a replaceable pair of hooks and execute cpuid again
 * on each call, so nothing is cached here. The x87 and MXCSR functions use the registers directly,
 * without the hooks. The fp helpers translate between the hardware x87 layout and a portable set
 * of flags, which the functions with Portable in their name use at their boundary.
 */
#include "foundation/tvrfCpu.h"

#include <cpuid.h>
#include <cstring>

namespace tavrin::cpu
{
namespace
{
    void hardwareCpuid (uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
    {
        __cpuid_count (leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
    }

    uint64_t hardwareXgetbv (uint32_t xcr)
    {
        uint32_t lo, hi;
        // The instruction returns its 64 bits split over edx and eax. It faults unless the
        // operating system has enabled OSXSAVE, so callers must test that bit first.
        __asm__ volatile ("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
        return (uint64_t (hi) << 32) | lo;
    }

    constexpr ProbeHooks hardwareHooks { hardwareCpuid, hardwareXgetbv };
    const ProbeHooks* hooks = &hardwareHooks;

    constexpr int bit (uint32_t value, int index) { return int ((value >> index) & 1u); }

    struct Regs
    {
        uint32_t eax, ebx, ecx, edx;
    };

    Regs query (uint32_t leaf, uint32_t subleaf = 0)
    {
        uint32_t r[4];
        cpuid (leaf, subleaf, r);
        return { r[0], r[1], r[2], r[3] };
    }

    Regs leaf1() { return query (1); }
} // namespace

// Keeps the pointer, not a copy, so the hooks must outlive their use. Null brings the hardware
// hooks back.
void setProbeHooksForTesting (const ProbeHooks* newHooks) { hooks = newHooks != nullptr ? newHooks : &hardwareHooks; }

void cpuid (uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) { hooks->cpuid (leaf, subleaf, regs); }
uint64_t xgetbv (uint32_t xcr) { return hooks->xgetbv (xcr); }

int cpuidAvailable() { return 1; }

int getMaxCpuidLeaf() { return int (query (0).eax); }

int isAvxUsable()
{
    const auto r = leaf1();
    if (! (bit (r.ecx, 27) && bit (r.ecx, 28)))
        return 0; // without OSXSAVE, xgetbv must not be executed
    // XCR0 bits 1 and 2 say that the system saves the XMM and YMM registers, and AVX needs both. A
    // value of 7 passes; 3 fails, because 3 & 6 is only 2.
    return (xgetbv (0) & 0x6) == 0x6 ? 1 : 0;
}

int isGenuineIntel()
{
    const auto r = query (0);
    // The vendor string is spread over ebx, edx and ecx in that order, not in register order.
    return std::memcmp (&r.ebx, "Genu", 4) == 0 && std::memcmp (&r.edx, "ineI", 4) == 0
                   && std::memcmp (&r.ecx, "ntel", 4) == 0
               ? 1
               : 0;
}

// Returns the size from the first table entry whose descriptor the processor reports, so the order
// of the table decides between several matches. The table must end with a zero descriptor. The
// result is -1 when nothing matches, the table is null or leaf 2 has an unexpected form.
int readCacheDescriptors (const CacheDescriptor* table)
{
    const auto r = query (2);
    // The low byte of eax is the number of times leaf 2 must be queried; only the single-query
    // form is decoded.
    if ((r.eax & 0xff) != 1)
        return -1;

    uint8_t bytes[16];
    int count = 0;
    const uint32_t regs[4] = { r.eax, r.ebx, r.ecx, r.edx };
    for (int reg = 0; reg < 4; ++reg)
    {
        if (regs[reg] & 0x80000000u)
            continue; // carries no descriptors
        // In eax the lowest byte is that count, not a descriptor, so at most 3 + 12 = 15 bytes are
        // collected and the array of 16 is large enough.
        for (int b = (reg == 0 ? 1 : 0); b < 4; ++b)
            if (const auto value = uint8_t (regs[reg] >> (8 * b)); value != 0)
                bytes[count++] = value;
    }
    if (count == 0 || table == nullptr)
        return -1;

    for (auto* entry = table; entry->descriptor != 0; ++entry)
        for (int i = 0; i < count; ++i)
            if (bytes[i] == uint8_t (entry->descriptor))
                return entry->size;
    return -1;
}

int hasTsc() { return bit (leaf1().edx, 4); }
int hasMmx() { return bit (leaf1().edx, 23); }
int hasSse() { return bit (leaf1().edx, 25); }
int hasSse2() { return bit (leaf1().edx, 26); }
int hasSeveralLogicalProcessors()
{
    const auto r = leaf1();
    // The logical processor count in ebx bits 16 to 23 is meaningful only when edx bit 28 is set.
    return bit (r.edx, 28) && ((r.ebx >> 16) & 0xff) > 1 ? 1 : 0;
}
int hasSse3() { return bit (leaf1().ecx, 0); }
int hasLongMode()
{
    // The highest extended leaf has to be checked first, since a query beyond the supported range
    // can return data of another leaf.
    if (query (0x80000000u).eax < 0x80000001u)
        return 0;
    return bit (query (0x80000001u).edx, 29);
}
int hasSsse3() { return bit (leaf1().ecx, 9); }
int hasSse41() { return bit (leaf1().ecx, 19); }
int hasSse42() { return bit (leaf1().ecx, 20); }
int hasMovbe() { return bit (leaf1().ecx, 22); }
int getCoresPerPackage()
{
    if (getMaxCpuidLeaf() < 4)
        return 1;
    // The field holds the count less one: a stored 3 means 4 cores.
    return int ((query (4, 0).eax >> 26) & 0x3f) + 1;
}

// Stores the raw leaf 1 fields without merging the extended family and model into the base ones.
// An eax of 0x000906EA gives family 6, model 14, extendedModel 9 and stepping 10. The avx field is
// the bare processor bit; isAvxUsable also tests the operating system's support.
int32_t describeProcessor (ProcessorDescription& d)
{
    const auto r1 = leaf1();
    const auto r2 = query (2);
    d.family = int32_t ((r1.eax >> 8) & 0xf);
    d.stepping = int32_t (r1.eax & 0xf);
    d.model = int32_t ((r1.eax >> 4) & 0xf);
    d.processorType = int32_t ((r1.eax >> 12) & 0x3);
    d.leaf1Edx = int32_t (r1.edx);
    d.leaf2Eax = int32_t (r2.eax);
    d.leaf2Edx = int32_t (r2.edx);
    d.mmx = bit (r1.edx, 23);
    d.sse = bit (r1.edx, 25);
    d.sse2 = bit (r1.edx, 26);
    d.severalLogicalProcessors = bit (r1.edx, 28) && ((r1.ebx >> 16) & 0xff) > 1 ? 1 : 0;
    d.sse3 = bit (r1.ecx, 0);
    d.longMode = hasLongMode();
    d.ssse3 = bit (r1.ecx, 9);
    d.coresPerPackage = getCoresPerPackage();
    d.sse41 = bit (r1.ecx, 19);
    d.sse42 = bit (r1.ecx, 20);
    d.extendedFamily = int32_t ((r1.eax >> 20) & 0xff);
    d.extendedModel = int32_t ((r1.eax >> 16) & 0xf);
    d.movbe = bit (r1.ecx, 22);
    d.avx = bit (r1.ecx, 28);
    d.osxsave = bit (r1.ecx, 27);
    return int32_t (r2.eax);
}

uint64_t readTimeStampCounter()
{
    uint32_t lo, hi;
    // rdtsc does not wait for earlier instructions to finish, so very short measurements can
    // include or miss neighbouring work.
    __asm__ volatile ("rdtsc" : "=a"(lo), "=d"(hi));
    return (uint64_t (hi) << 32) | lo;
}

namespace fp
{
    // x87 control word bits 0-5 are the exception masks in the order invalid, denormal, zero divide,
    // overflow, underflow, inexact.
    constexpr uint32_t exceptionBits[6] = { invalid, denormal, zeroDivide, overflow, underflow, inexact };

    static uint32_t exceptionsToPortable (uint16_t hardware)
    {
        uint32_t portable = 0;
        for (int i = 0; i < 6; ++i)
            if (hardware & (1u << i))
                portable |= exceptionBits[i];
        return portable;
    }

    static uint16_t exceptionsToHardware (uint32_t portable)
    {
        uint16_t hardware = 0;
        for (int i = 0; i < 6; ++i)
            if (portable & exceptionBits[i])
                hardware = uint16_t (hardware | (1u << i));
        return hardware;
    }

    uint32_t x87ControlToPortable (uint16_t hw)
    {
        uint32_t portable = exceptionsToPortable (hw);
        // Moves the rounding field from hardware bits 10-11 to portable bits 8-9. For example,
        // 0x037F has all six masks set, rounding 0 and precision field 3, which becomes
        // precision64.
        portable |= uint32_t ((hw >> 10) & 0x3) << 8;
        switch ((hw >> 8) & 0x3)
        {
            case 0: portable |= precision24; break;
            case 2: portable |= precision53; break;
            case 3: portable |= precision64; break;
            // Field value 1 is reserved in the hardware and adds no precision flag.
            default: break;
        }
        if (hw & 0x1000)
            portable |= infinityControl;
        return portable;
    }

    uint16_t portableToX87Control (uint32_t portable)
    {
        uint32_t hw = exceptionsToHardware (portable);
        hw |= ((portable >> 8) & 0x3) << 10;
        // The 24-bit precision is field value 0, so it needs no branch of its own.
        const auto precision = portable & precisionMask;
        if (precision == precision64)
            hw |= 0x3u << 8;
        else if (precision == precision53)
            hw |= 0x2u << 8;
        if (portable & infinityControl)
            hw |= 0x1000;
        return uint16_t (hw);
    }

    // The status flags occupy the same six low bits as the control masks, so one table serves
    // both.
    uint32_t x87StatusToPortable (uint16_t hw) { return exceptionsToPortable (hw); }
} // namespace fp

uint16_t getX87ControlWord()
{
    uint16_t cw;
    __asm__ volatile ("fnstcw %0" : "=m"(cw));
    return cw;
}

void loadX87ControlWord (uint16_t value) { __asm__ volatile ("fldcw %0" : : "m"(value)); }

uint16_t getX87StatusWord()
{
    uint16_t sw;
    __asm__ volatile ("fnstsw %0" : "=m"(sw));
    return sw;
}

uint16_t getAndClearX87Status()
{
    // The status must be read before fnclex, which clears the exception flags.
    const auto sw = getX87StatusWord();
    __asm__ volatile ("fnclex");
    return sw;
}

uint16_t setX87ControlWord (uint16_t value, uint16_t mask)
{
    const auto old = getX87ControlWord();
    // Only bits inside mask change. With old 0x037F and both value and mask 0x0C00, the new word
    // is 0x0F7F, which rounds toward zero. The returned old word lets the caller restore the
    // state.
    loadX87ControlWord (uint16_t ((old & ~mask) | (value & mask)));
    return old;
}

uint16_t setX87ControlWordIfChanged (uint16_t value, uint16_t mask)
{
    const auto old = getX87ControlWord();
    // Here value is not masked, so it must have no bits outside mask. The comparison saves a
    // reload of the control word when the fields already match.
    if ((old & mask) != value)
        loadX87ControlWord (uint16_t ((old & ~mask) | value));
    return old;
}

uint32_t getMxcsr()
{
    uint32_t value;
    __asm__ volatile ("stmxcsr %0" : "=m"(value));
    return value;
}

void loadMxcsr (uint32_t value) { __asm__ volatile ("ldmxcsr %0" : : "m"(value)); }

uint32_t resetSseControl()
{
    const auto old = getMxcsr();
    // This value masks all exceptions, clears their flags, rounds to nearest and leaves
    // flush-to-zero and denormals-are-zero off.
    loadMxcsr (0x1F80);
    return old;
}

uint32_t setMxcsr (uint32_t value, uint32_t mask)
{
    const auto old = getMxcsr();
    // ldmxcsr faults if a reserved bit is set, so value and mask must stay within the bits the
    // processor supports.
    loadMxcsr ((old & ~mask) | (value & mask));
    return old;
}

void setSseRounding (uint32_t value)
{
    const auto old = getMxcsr();
    // Bits 13 and 14 hold the rounding mode, and value must already have it in that position:
    // 0x6000 truncates. The other control bits and the sticky flags are kept.
    if ((old & 0x6000u) != (value & 0x6000u))
        loadMxcsr ((old & ~0x6000u) | (value & 0x6000u));
}

static uint64_t bitsOf (double value)
{
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

int isNaN (double value)
{
    const auto bits = bitsOf (value);
    // An exponent of all ones marks infinity or NaN, and only NaN has a nonzero fraction. Testing
    // the bits avoids floating-point comparisons, which some optimisation settings assume never
    // meet a NaN.
    return ((bits >> 52) & 0x7ff) == 0x7ff && (bits & 0xfffffffffffffull) != 0 ? 1 : 0;
}

int isFinite (double value) { return ((bitsOf (value) >> 52) & 0x7ff) == 0x7ff ? 0 : 1; }

int isDenormalsAreZeroSupported()
{
    // fxsave needs a 512-byte area aligned to 16 bytes and stores the mask of supported MXCSR bits
    // at byte 28. A zero mask stands for the default 0xFFBF, in which bit 6, denormals-are-zero,
    // is clear; so zero also means unsupported.
    alignas (16) uint8_t area[512] = {};
    __asm__ volatile ("fxsave %0" : "=m"(area));
    uint32_t mxcsrMask;
    std::memcpy (&mxcsrMask, area + 28, sizeof mxcsrMask);
    return mxcsrMask != 0 && (mxcsrMask & 0x40) ? 1 : 0;
}

uint32_t setX87ControlWordPortable (uint32_t value, uint32_t mask)
{
    const auto old = fp::x87ControlToPortable (getX87ControlWord());
    const auto combined = (old & ~mask) | (value & mask);
    loadX87ControlWord (fp::portableToX87Control (combined));
    // Returns the new combined setting, whereas setX87ControlWord returns the old word.
    return combined;
}

uint32_t getX87StatusPortable() { return fp::x87StatusToPortable (getX87StatusWord()); }

uint32_t getAndClearX87StatusPortable() { return fp::x87StatusToPortable (getAndClearX87Status()); }
} // namespace tavrin::cpu
