// A stream on a file of the host system, opened with the platform's open and
// sharing modes.
//
// Modes are the platform's: one of fmCreate / fmOpenRead / fmOpenWrite /
// fmOpenReadWrite combined with one sharing mode. The installer needs three
// combinations: its own file read-only shared with everyone, an existing target
// read-write exclusively, and a new target created exclusively.
//
// On Windows the sharing mode goes to CreateFileA and the system enforces it.
// On POSIX systems there are no mandatory share modes; "exclusive" is
// approximated with an advisory flock(LOCK_EX | LOCK_NB): the open fails when
// another process holds such a lock, and while we hold it, cooperating
// processes (and our tests) see the file as in use. Processes that do not
// take locks are not kept out.
#pragma once

#include <string>

#include "platform/streams.h"

enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00, // create anew (or empty an existing file), read-write
};

class TFileStream : public TStream {
public:
    // Opens `fileName` (a path of the host system) in `mode`. Raises
    // EFCreateError ("Cannot create file %s") or EFOpenError
    // ("Cannot open file %s") when the system refuses.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    intptr_t handle_; // a file descriptor, or a Windows HANDLE
};
