/*
 * Implements the byte-moving helpers that every stream inherits, plus the heap-backed memory
 * stream. Size, ReadBuffer, WriteBuffer and CopyFrom are built only on the virtual Read, Write and
 * Seek, so each subclass gets them without extra code. TMemoryStream keeps one realloc'd block
 * whose used size_ is tracked apart from its capacity_. Both Write and SetSize grow that block
 * through Reserve, which alone enforces MaxCapacity.
 */
#include "platform/streams.h"

#include <cstdlib>

// The size is found by seeking to the end, and the caller's position is then restored, so the
// stream is moved twice along the way.
int64_t TStream::Size() {
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count > 0 && Read(buffer, count) != count) throw EReadError(msg::StreamRead);
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError(msg::StreamWrite);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        // A zero count means the whole source, so the source is rewound first; Size() gives back
        // the position it found, leaving the source at 0 for the loop.
        source.SetPosition(0);
        count = source.Size();
    }
    // Copies through a 61440-byte scratch block, so a 100000-byte copy runs as 61440 bytes and
    // then 38560.
    constexpr int32_t kPiece = 61440;
    uint8_t* piece = static_cast<uint8_t*>(std::malloc(kPiece));
    if (!piece) throw EOutOfMemory(msg::OutOfMemory);
    int64_t done = 0;
    // A short read makes ReadBuffer throw EReadError; the block is freed before the exception is
    // rethrown, as it is on the normal path.
    try {
        while (done < count) {
            const int32_t n = static_cast<int32_t>(count - done < kPiece ? count - done : kPiece);
            source.ReadBuffer(piece, n);
            WriteBuffer(piece, n);
            done += n;
        }
    } catch (...) {
        std::free(piece);
        throw;
    }
    std::free(piece);
    return done;
}

TMemoryStream::~TMemoryStream() { std::free(data_); }

void TMemoryStream::Reserve(int64_t capacity) {
    if (capacity <= capacity_) return;
    if (capacity > MaxCapacity) throw EOutOfMemory(msg::OutOfMemory);
    // Grow geometrically so that a stream written piece by piece is copied
    // O(log n) times, but never past the ceiling.
    int64_t grown = capacity_ + capacity_ / 2;
    // Example: with capacity 1000, a request for 1200 grows to 1500 and a request for 3000 takes
    // 3000. The cap cannot drop below the request, because the check above rejects requests over
    // MaxCapacity.
    if (grown < capacity) grown = capacity;
    if (grown > MaxCapacity) grown = MaxCapacity;
    // realloc leaves the old block in place when it fails, so data_ and capacity_ still describe
    // valid memory when EOutOfMemory is raised.
    void* p = std::realloc(data_, static_cast<size_t>(grown));
    if (!p) throw EOutOfMemory(msg::OutOfMemory);
    data_ = static_cast<uint8_t*>(p);
    capacity_ = grown;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    // Moves at most the bytes between the position and size_; a read that starts at or past the
    // end returns 0.
    const int64_t n = size_ - position_ < count ? size_ - position_ : count;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || position_ < 0) return 0;
    const int64_t end = position_ + count;
    if (end > size_) {
        // Reserve runs before size_ is raised, so a refused growth throws with the stream
        // unchanged.
        Reserve(end);
        // A write past the end leaves the gap zero-filled rather than stale.
        if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
        size_ = end;
    }
    std::memcpy(data_ + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

// No clamping is done: a position beyond size_ is kept, and a later Write zero-fills the gap.
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning: position_ = offset; break;
    case TSeekOrigin::soCurrent: position_ += offset; break;
    case TSeekOrigin::soEnd: position_ = size_ + offset; break;
    }
    return position_;
}

void TMemoryStream::SetSize(int64_t newSize) {
    // A negative size is taken as 0. Growth zero-fills the new bytes, and shrinking keeps the
    // block's capacity.
    if (newSize < 0) newSize = 0;
    if (newSize > size_) {
        Reserve(newSize);
        std::memset(data_ + size_, 0, static_cast<size_t>(newSize - size_));
    }
    size_ = newSize;
    if (position_ > size_) position_ = size_;
}
