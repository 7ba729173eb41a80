// Harness of the package reader: an installer file of arbitrary bytes, read
// the way the install run reads it (item by item, blocks copied into memory)
// and the way the tools read it (whole entries, blocks stepped over).
#include <cstring>

#include "fuzz/harness/fuzz_input.h"
#include "fuzz/harness/harness.h"
#include "fuzz/harness/harness_util.h"
#include "setup/package_reader.h"

namespace {
// The ceiling that MaxCapacityGuard puts on every memory stream for one call of FuzzPackageReader.
constexpr int64_t kMemoryBound = int64_t{2} << 20; // 2 MiB

void Check(bool ok, const char* what) {
    if (!ok) throw HarnessFailure(std::string("package_reader: ") + what);
}

// The stream must stay inside the package after every item.
void CheckInside(TPackageReader& r, TMemoryStream& file) {
    // Both ends are inclusive, so a stream resting exactly on PackageEnd still counts as inside.
    Check(file.Position() >= r.PackageStart() && file.Position() <= r.PackageEnd(),
          "stream left the package");
}

void CheckField(const std::string& value) {
    // A field handed back by the reader must not contain '|', the character this check treats as
    // the terminator.
    Check(value.find('|') == std::string::npos, "a field holds its terminator");
}

void ReadLikeTheInstaller(TMemoryStream& file) {
    TPackageReader r(file);
    r.Locate();
    // Locate must give a start that is not negative and not past the end, and an end exactly four
    // bytes before the file's end, which leaves room for the trailer.
    Check(r.PackageStart() >= 0 && r.PackageStart() <= r.PackageEnd() &&
              r.PackageEnd() == file.Size() - 4,
          "Locate accepted a package outside the file");
    CheckField(r.ReadField("title"));
    r.ReadReserved();
    TMemoryStream block;
    for (;;) {
        const std::string path = r.ReadField("target path");
        CheckField(path);
        // An empty target path is the end marker of the item list.
        if (path.empty()) break;
        r.ReadRunCode();
        // Six more fields follow the run code; make_seeds writes them as five shortcut fields and
        // then the replace field.
        for (int i = 0; i < 6; ++i)
            CheckField(r.ReadField());
        const uint32_t size = r.ReadBlockSize();
        // The offset is kept so the copied block can be compared with the file's bytes at that
        // place.
        const int64_t at = file.Position();
        r.ReadBlock(size, block);
        // The block must hold exactly `size` bytes and be rewound to 0 for whoever reads it next.
        Check(block.Size() == size && block.Position() == 0, "block has the wrong size");
        Check(size == 0 || std::memcmp(block.Memory(), file.Memory() + at, size) == 0,
              "block differs from the file's bytes");
        CheckInside(r, file);
    }
    // The stream must also stay inside after the end marker is read.
    CheckInside(r, file);
}

void ReadLikeTheTools(TMemoryStream& file) {
    TPackageReader r(file);
    r.Locate();
    r.ReadField("title");
    r.ReadReserved();
    TPackageEntry e;
    while (r.ReadEntry(e)) {
        CheckField(e.TargetPath);
        CheckField(e.ReplaceField);
        for (const std::string& s : e.Shortcuts)
            CheckField(s);
        Check(e.RunCode >= 0 && e.RunCode <= 9, "run code out of range");
        // A block may end at PackageEnd but not in the trailer after it.
        Check(e.BlockOffset + e.BlockSize <= r.PackageEnd(), "block passes the package end");
        CheckInside(r, file);
    }
}
} // namespace

void FuzzPackageReader(const uint8_t* data, size_t size) {
    MaxCapacityGuard cap(kMemoryBound);
    TMemoryStream file;
    LoadStream(file, data, size);
    // Both readers work on the same loaded stream; the second starts from wherever the first left
    // it, and each begins with its own Locate. A read or convert error is the expected end on bad
    // input; any other Exception fails the target.
    for (auto read : {ReadLikeTheInstaller, ReadLikeTheTools}) {
        try {
            read(file);
        } catch (const EReadError&) {
        } catch (const EConvertError&) {
        } catch (const Exception& e) {
            Fail("package_reader", ": unexpected ", e);
        }
    }
}
