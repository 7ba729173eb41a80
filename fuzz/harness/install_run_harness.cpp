// Harness of the whole install run on the in-process test face: an installer
// file of arbitrary bytes, arbitrary answers to the questions, and a machine
// of either Windows family.
#include <cstring>

#include "fuzz/harness/fuzz_input.h"
#include "fuzz/harness/harness.h"
#include "fuzz/harness/harness_util.h"
#include "platform/test/test_system.h"
#include "setup/installer.h"
#include "setup/package_reader.h"
#include "squeezer/block_format.h"

namespace {
constexpr const char* kOwnPath = "C:\\Setup\\setup.exe";
constexpr const char* kUncOwnPath = "\\\\server\\share\\setup.exe";
// The files the test face holds are memory; a block may ask the LZ decoders
// for 2 GiB from a few bytes. Packages whose blocks ask for more are left to
// the decoder targets.
constexpr int32_t kMaxExpandedSize = 1 << 20;

// Whether every block of the package (as far as it can be read) asks for no
// more than kMaxExpandedSize bytes.
bool BlocksAreSmall(const std::string& file) {
    TMemoryStream m;
    LoadStream(m, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    try {
        TPackageReader r(m);
        r.Locate();
        r.ReadField();
        r.ReadReserved();
        TPackageEntry e;
        while (r.ReadEntry(e)) {
            if (e.BlockSize <= block::kHeaderSize) continue;
            const auto* h = reinterpret_cast<const uint8_t*>(file.data()) + e.BlockOffset;
            if (std::memcmp(h, block::kMagic.data(), block::kMagic.size()) == 0 &&
                block::GetLE32(h + block::kOffExpandedSize) > kMaxExpandedSize)
                return false;
        }
    } catch (const Exception&) {
        // The run stops where the reader does.
    }
    return true;
}
} // namespace

void FuzzInstallRun(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t options = in.Byte();
    const uint32_t answers = static_cast<uint32_t>(in.Int32LE());
    const std::string file(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
    if (!BlocksAreSmall(file)) return;

    MaxCapacityGuard cap(int64_t{16} << 20);
    TTestSystem sys;
    sys.SetUpFreshMachine();
    static const uint32_t kPlatforms[] = {
        win::VER_PLATFORM_WIN32_NT, win::VER_PLATFORM_WIN32_WINDOWS, win::VER_PLATFORM_WIN32_NT, 3};
    sys.PlatformIdValue = kPlatforms[options & 3];
    sys.FailRegistryWrites = options & 4;
    sys.ShellLinkFailure = (options >> 3) & 3;
    if (sys.ShellLinkFailure == 3) sys.ShellLinkFailure = 0;
    sys.OwnPathValue = options & 0x20 ? kUncOwnPath : kOwnPath;
    // Question k is answered by bit k: 1 Yes, 0 No; after 32 questions, No.
    for (int k = 0; k < 32; ++k)
        sys.Answers.push_back(answers >> k & 1 ? win::IDYES : win::IDNO);
    sys.PutFile(sys.OwnPathValue, file);
    const size_t userKeys = sys.KeyCount(TRootKey::CurrentUser);

    int code = -1;
    try {
        code = RunInstaller(sys);
    } catch (const std::exception& e) {
        throw HarnessFailure(std::string("install_run: an exception left the run: ") + e.what());
    }
    if (code != 0 && code != 1)
        throw HarnessFailure("install_run: exit code " + std::to_string(code));
    if (code == 1 && (sys.Boxes.empty() || sys.Boxes.back().Caption != "Application Error"))
        throw HarnessFailure("install_run: exit code 1 without the error handler's box");
    // The installer reads its own file and never changes it, and leaves no
    // stream open behind it.
    if (sys.FileBytes(sys.OwnPathValue) != file)
        throw HarnessFailure("install_run: the installer's own file changed");
    for (const std::string& f : sys.AllFiles())
        if (sys.OpenCount(f) != 0) throw HarnessFailure("install_run: left open: " + f);
    // The run reads the user's shell folders and writes only the uninstall
    // values under HKEY_LOCAL_MACHINE.
    if (sys.KeyCount(TRootKey::CurrentUser) != userKeys)
        throw HarnessFailure("install_run: wrote under HKEY_CURRENT_USER");
}
