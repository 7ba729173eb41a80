// TFileStream on Windows: a file HANDLE from CreateFileA, so that the sharing
// modes are the system's own and are enforced against every other process.
//
// Only calls that the Windows 95 family has are used (SetFilePointer with its
// high part rather than SetFilePointerEx), so the installer stub loads there.
#include "platform/file_stream.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
DWORD AccessFor(uint16_t mode) {
    switch (mode & 0x0003) {
    case fmOpenWrite: return GENERIC_WRITE;
    case fmOpenReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

// The platform's sharing modes as the system's share flags. fmShareCompat
// shares nothing on Win32, as it always has on this platform.
DWORD ShareFor(uint16_t mode) {
    switch (mode & 0x00F0) {
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0; // fmShareCompat, fmShareExclusive
    }
}

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Moves the file pointer; -1 on failure. SetFilePointer reports failure as
// INVALID_SET_FILE_POINTER with an error code, since that value is also a
// valid low part of a position.
int64_t MovePointer(HANDLE h, int64_t offset, DWORD method) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(h, static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
    return (static_cast<int64_t>(high) << 32) | low;
}
} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
    HANDLE h;
    if (mode == fmCreate || (mode & 0xFF00) == 0xFF00) {
        // A new file, or an existing one emptied, held exclusively.
        h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw EFCreateError(msg::CannotCreateFile(fileName));
    } else {
        h = CreateFileA(fileName.c_str(), AccessFor(mode), ShareFor(mode), nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw EFOpenError(msg::CannotOpenFile(fileName));
    }
    handle_ = reinterpret_cast<intptr_t>(h);
}

TFileStream::~TFileStream() {
    if (H(handle_) != INVALID_HANDLE_VALUE) CloseHandle(H(handle_));
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD n = 0;
    if (!ReadFile(H(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    DWORD n = 0;
    if (!WriteFile(H(handle_), buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
    return static_cast<int32_t>(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                         : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                            : FILE_END;
    return MovePointer(H(handle_), offset, method);
}

void TFileStream::SetSize(int64_t newSize) {
    const int64_t pos = Position();
    if (newSize < 0 || MovePointer(H(handle_), newSize, FILE_BEGIN) < 0 ||
        !SetEndOfFile(H(handle_)))
        throw EWriteError(msg::StreamWrite);
    // Keep the position, lowered to the new end when it lay beyond.
    MovePointer(H(handle_), pos < newSize ? pos : newSize, FILE_BEGIN);
}
