// The stub's lookup of unwind tables, in place of libgcc's.
//
// When an exception is thrown, the unwinder asks _Unwind_Find_FDE for the
// table entry (FDE) that covers each return address on the stack. libgcc's
// own lookup serves any number of registered modules, sorts their entries
// into search arrays on first use and guards them with locks: about 10 KB of
// the stub's size budget. The stub has one table, its own .eh_frame, which
// crtbegin.o registers at start-up; exceptions are rare and end the step
// they fail, so a walk through that table for each lookup does.
//
// The table is a run of records, each starting with its length (4 bytes; 0
// ends the table, as crtend.o's last record does) and an id (4 bytes):
//   CIE (id 0): version, augmentation string ("zR", "zPLR"...), code and data
//     alignment, return column, then with 'z' the length of the
//     augmentation data and the data for each letter: 'P' the personality
//     routine (encoding byte + pointer), 'L' the encoding of the LSDA
//     pointer (1 byte), 'R' the encoding of the FDEs' addresses (1 byte).
//   FDE (id != 0): the id is the distance back to its CIE; then the first
//     address covered and the number of bytes, in the CIE's 'R' encoding
//     (the count without its pc-relative part).
// The lookup reads only what it needs to find the covering FDE; the unwinder
// reads the rest itself. An encoding the stub's compiler never writes makes
// the lookup answer "not found", and the runtime then ends the program
// (Abnormal program termination) instead of unwinding with a wrong table.
#include <cstdint>
#include <cstring>

namespace {
// The DWARF pointer encodings (the low four bits give the form, the high
// ones how the value is applied).
constexpr uint8_t kEncOmit = 0xFF;
constexpr uint8_t kEncAbsPtr = 0x00;
constexpr uint8_t kEncUData4 = 0x03;
constexpr uint8_t kEncSData4 = 0x0B;
constexpr uint8_t kEncFormMask = 0x0F;
constexpr uint8_t kEncPcRel = 0x10;
constexpr uint8_t kEncApplyMask = 0x70;
constexpr uint8_t kEncIndirect = 0x80;

const uint8_t* registeredTable = nullptr; // set once at start-up by crtbegin.o

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

const uint8_t* SkipLeb128(const uint8_t* p) {
    while (*p++ & 0x80) {
    }
    return p;
}

// Reads a pointer in `encoding` at p (advancing p); with `countOnly` the
// pc-relative part is not applied, as for an FDE's byte count. Returns false
// for a form this lookup does not read.
bool ReadEncoded(uint8_t encoding, const uint8_t*& p, bool countOnly, uintptr_t& value) {
    const uint8_t form = encoding & kEncFormMask;
    if (form != kEncAbsPtr && form != kEncUData4 && form != kEncSData4) return false;
    static_assert(sizeof(uintptr_t) == 4, "the stub is a 32-bit program");
    value = Load32(p);
    const uint8_t apply = encoding & kEncApplyMask;
    if (!countOnly) {
        if (apply == kEncPcRel) value += reinterpret_cast<uintptr_t>(p);
        else if (apply != 0) return false;
    }
    p += 4;
    return true;
}

// The 'R' encoding of a CIE, or kEncOmit when the CIE cannot be read.
uint8_t FdeEncodingOf(const uint8_t* cie) {
    const uint8_t* p = cie + 8;
    const uint8_t version = *p++;
    const char* augmentation = reinterpret_cast<const char*>(p);
    p += std::strlen(augmentation) + 1;
    if (augmentation[0] != 'z') return augmentation[0] == '\0' ? kEncAbsPtr : kEncOmit;
    p = SkipLeb128(p); // code alignment
    p = SkipLeb128(p); // data alignment
    p = version == 1 ? p + 1 : SkipLeb128(p); // return address column
    p = SkipLeb128(p); // augmentation data length
    for (const char* a = augmentation + 1; *a; ++a) {
        switch (*a) {
        case 'R': return *p;
        case 'L': ++p; break;
        case 'P': {
            const uint8_t encoding = *p++ & static_cast<uint8_t>(~kEncIndirect);
            uintptr_t ignored;
            if (!ReadEncoded(encoding & static_cast<uint8_t>(~kEncApplyMask), p, true, ignored))
                return kEncOmit;
            break;
        }
        default: return kEncOmit;
        }
    }
    return kEncAbsPtr;
}
} // namespace

// What the unwinder expects back beside the FDE (libgcc's unwind-dw2-fde.h):
// the text and data bases, which the stub's encodings never use, and the
// start of the function found.
struct dwarf_eh_bases {
    void* tbase;
    void* dbase;
    void* func;
};

extern "C" {
// crtbegin.o registers the module's table at start-up and releases it at
// exit; `object` is its bookkeeping space for libgcc's lookup, unused here.
void __register_frame_info(const void* begin, void* /*object*/) {
    registeredTable = static_cast<const uint8_t*>(begin);
}

void* __deregister_frame_info(const void* begin) {
    if (begin == registeredTable) registeredTable = nullptr;
    return nullptr;
}

const void* _Unwind_Find_FDE(void* pc, dwarf_eh_bases* bases) {
    const auto address = reinterpret_cast<uintptr_t>(pc);
    const uint8_t* record = registeredTable;
    if (!record) return nullptr;
    const uint8_t* lastCie = nullptr;
    uint8_t encoding = kEncOmit;
    for (uint32_t length; (length = Load32(record)) != 0; record += 4 + length) {
        if (length == 0xFFFFFFFFu) return nullptr; // a 64-bit table: not written for i386
        const uint32_t id = Load32(record + 4);
        if (id == 0) continue; // a CIE, read when an FDE names it
        const uint8_t* cie = record + 4 - id;
        if (cie != lastCie) {
            lastCie = cie;
            encoding = FdeEncodingOf(cie);
        }
        if (encoding == kEncOmit) return nullptr;
        const uint8_t* p = record + 8;
        uintptr_t start, count;
        if (!ReadEncoded(encoding, p, false, start) || !ReadEncoded(encoding, p, true, count))
            return nullptr;
        if (address - start < count) {
            bases->tbase = nullptr;
            bases->dbase = nullptr;
            bases->func = reinterpret_cast<void*>(start);
            return record;
        }
    }
    return nullptr;
}
} // extern "C"
