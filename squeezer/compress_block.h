// The compress front end: writes one compressed block (header + coded data)
// that ExpandBlock accepts.
//
// Rules that keep the two directions in step:
//  - The engine scrambles coded bytes whenever Key is non-zero, but expansion
//    unscrambles only lock mode 2 blocks; so the key is applied for lock mode 2
//    only, and a positive lock mode without a key is refused.
//  - The header's checksum is the plain sum of the uncompressed bytes.
//  - A method that does not save space raises EUnableToCompress inside the
//    engine after some coded bytes may have been flushed; the front end puts
//    the destination back where the block began and writes a "NON" block.
//  - An empty input gives an empty block (0 bytes): a bare 21-byte header
//    would be taken as 21 bytes of data by the expander.
//  - A progress handler that asks to abort makes the call fail (EAbort);
//    no block is left behind.
#pragma once

#include <cstdint>

#include "squeezer/squeezer.h"

DECLARE_EXCEPTION_CLASS(EAbort, Exception);
DECLARE_EXCEPTION_CLASS(ECompressArgument, Exception);

struct TCompressResult {
    uint8_t MethodIndex = 0;  // the method the block was written with
    int64_t BlockSize = 0;    // header + coded bytes written to Dest
    int32_t Checksum = 0;     // the header's checksum
};

// Reads `count` bytes from Source's position and appends one block to Dest at
// its position (Dest must be seekable and is cut back there on a fallback).
// `methodIndex` is one of NON, RLE, LZH, LH5; the key comes from the
// component's Key.
TCompressResult CompressBlock(TSqueezer& squeezer, TStream& Dest, TStream& Source, int64_t count,
                              uint8_t methodIndex, int32_t lockMode);
