/*
 * The file stream on POSIX, built on a plain file descriptor. The constructor opens or creates the
 * file and takes an advisory flock that stands for the sharing mode; Read, Write, Seek and SetSize
 * then work on the descriptor directly. An open or create that fails closes the descriptor before
 * raising, and read failures give 0 bytes rather than raising. The lock lasts as long as the
 * descriptor, which the destructor closes.
 */
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
int OpenFlagsFor(uint16_t mode) {
    // The low two bits choose the access; the value 3 falls through to read-only.
    switch (mode & 0x0003) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
    }
}

// Takes the advisory lock that stands for the sharing modes that keep others
// out. A lock that cannot be had means "in use by someone else".
bool LockFor(int fd, uint16_t share) {
    // Compat and deny-none take no lock; exclusive takes LOCK_EX, and deny-write or deny-read take
    // LOCK_SH. With LOCK_NB the call fails at once rather than waiting.
    if (share == fmShareDenyNone || share == fmShareCompat) return true;
    const int op = (share == fmShareExclusive) ? LOCK_EX : LOCK_SH;
    return ::flock(fd, op | LOCK_NB) == 0;
}
} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
    int fd;
    // Any mode whose whole high byte is set counts as create, e.g. fmCreate with fmShareExclusive,
    // 0xFF10.
    if (mode == fmCreate || (mode & 0xFF00) == 0xFF00) {
        fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) throw EFCreateError(msg::CannotCreateFile(fileName));
        // A new file is created exclusively; lock before emptying an existing
        // one so that a file someone holds is never cut.
        if (!LockFor(fd, fmShareExclusive) || ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            throw EFCreateError(msg::CannotCreateFile(fileName));
        }
    } else {
        fd = ::open(fileName.c_str(), OpenFlagsFor(mode) | O_CLOEXEC);
        if (fd < 0) throw EFOpenError(msg::CannotOpenFile(fileName));
        struct stat st;
        // A directory is refused even though open succeeds on it; mode & 0x00F0 is the sharing
        // part of the mode.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || !LockFor(fd, mode & 0x00F0)) {
            ::close(fd);
            throw EFOpenError(msg::CannotOpenFile(fileName));
        }
    }
    handle_ = fd;
}

TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    // A count of zero or less reads nothing.
    if (count <= 0) return 0;
    ssize_t n;
    // An interrupted read is retried; any other error gives 0, so the caller sees the end of the
    // data.
    do n = ::read(static_cast<int>(handle_), buffer, static_cast<size_t>(count));
    while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // The loop carries on after short writes and returns the bytes written, fewer than count when
    // write fails or writes nothing.
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(static_cast<int>(handle_), static_cast<const char*>(buffer) + done,
                                  static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t r = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
    // A failed lseek gives -1.
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t newSize) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(newSize)) != 0)
        throw EWriteError(msg::StreamWrite);
    // When the file is cut below the current position, the position moves to the new end.
    if (Position() > newSize) SetPosition(newSize);
}
