// Streams of the platform's class library: the abstract `TStream` and the
// in-memory `TMemoryStream`. `TFileStream` lives in file_stream.h.
//
// Contracts, as every caller relies on them:
//  - Read and Write transfer up to `count` bytes at the current position and
//    return how many they moved; a short count is not an error.
//  - ReadBuffer and WriteBuffer move exactly `count` bytes or raise
//    EReadError ("Stream read error") / EWriteError ("Stream write error").
//  - Positions and sizes are 64-bit here, so that size arithmetic on hostile
//    32-bit header fields cannot wrap; the formats themselves are 32-bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/object.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    // This stream as a memory stream, or null: a caller that can use a memory
    // stream's buffer asks this rather than using RTTI, which the installer
    // stub is built without.
    virtual class TMemoryStream* AsMemoryStream() { return nullptr; }

    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);

    // Copies `count` bytes from `source`'s current position to this stream's;
    // a count of 0 copies the whole of `source` from its start. Raises
    // EReadError when the source ends early. Returns the bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream held in one heap block that grows as it is written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Grows or shrinks the stream; the position is kept, but lowered to the
    // new size when it lay beyond. A size that memory cannot hold raises
    // EOutOfMemory ("Out of memory").
    void SetSize(int64_t newSize) override;
    int64_t Size() override { return size_; }
    TMemoryStream* AsMemoryStream() override { return this; }

    void Clear() { SetSize(0); }
    uint8_t* Memory() { return data_; }
    const uint8_t* Memory() const { return data_; }

    // Largest size any memory stream will take; beyond it SetSize and Write
    // raise EOutOfMemory as a failed allocation would. Tests and fuzzers lower
    // it to stand for a smaller machine.
    static inline int64_t MaxCapacity = int64_t{1} << 31;

private:
    void Reserve(int64_t capacity);

    uint8_t* data_ = nullptr;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
    int64_t position_ = 0;
};
