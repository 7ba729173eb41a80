// A stream that discards what it is given: the destination of `test`
// commands, which expand and verify without keeping the bytes.
#pragma once

#include "platform/streams.h"

class TNullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        pos_ += count;
        if (pos_ > size_) size_ = pos_;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        pos_ = origin == TSeekOrigin::soBeginning ? offset
               : origin == TSeekOrigin::soCurrent ? pos_ + offset
                                                  : size_ + offset;
        return pos_;
    }
    void SetSize(int64_t n) override { size_ = n; }

private:
    int64_t pos_ = 0, size_ = 0;
};
