// The LZH encoder: LzhCompress. It writes the stream that lzh_decode.cpp
// reads, finding matches with the trees of lzh_match_trees.h and coding
// literals and match lengths with the same adaptive model as the decoder,
// updated the same way (lzh_bit_writer.h).
//
// The window: r is the position of the next byte to code (the start of the
// 60-byte look-ahead) and s the position where the next input byte goes,
// always r + 60. Every step codes one literal or one match at r and then
// moves the window by as many bytes, taking the oldest position s out of its
// tree before its byte is overwritten and adding each new r.
#include <cstring>

#include "squeezer/lzh/lzh.h"
#include "squeezer/lzh/lzh_bit_writer.h"
#include "squeezer/lzh/lzh_constants.h"
#include "squeezer/lzh/lzh_match_trees.h"
#include "squeezer/lzh/lzh_tables.h"
#include "squeezer/workspace.h"


using namespace lzh;

void LzhCompress(TSqueezerWorkspace& w) {
    TLzhTablesGuard tables(w);
    LzhStartModel(w);
    LzhInitTrees(w);
    uint8_t* const ring = w.Lzh.Ring;
    // The look-ahead area and the copy above 4095 are cleared: where the input
    // does not fill them, they are read only past the input's end, and
    // cleared they make the coded output depend on the input alone.
    std::memset(ring, kFillByte, kFirstPosition);
    std::memset(ring + kFirstPosition, 0, kRingEntries - kFirstPosition);
    unsigned s = 0;
    unsigned r = kFirstPosition;

    // Once EndOfInput has been seen no further byte is taken: after an abort
    // the engine would still hand out the rest of the chunk, and those bytes
    // would enter the checksum without being coded.
    bool inputEnded = false;
    unsigned len = 0; // look-ahead bytes still to code
    while (len < kMaxMatch) {
        const uint8_t c = GetSourceByte(w);
        if (w.EndOfInput) {
            inputEnded = true;
            break;
        }
        ring[kFirstPosition + len] = c;
        ++len;
    }
    if (len == 0) return; // an empty input codes to nothing, not even a flush byte

    // Only the 60 fill positions before r can ever be matched: positions
    // 0-3975 are overwritten before r reaches them.
    for (unsigned k = 1; k <= kMaxMatch; ++k) LzhInsertPosition(w, r - k);
    LzhInsertPosition(w, r);

    const TLzhModel m{w.Lzh.NodeFreq, w.Lzh.NodeParent, w.Lzh.NodeChild};
    TLzhBitWriter out{w.Lzh.OutBitBuf, w.Lzh.OutBitCount};
    while (len != 0) {
        // A match found in stale bytes past the input's end is cut to it.
        unsigned matchLength = w.Lzh.MatchLength;
        if (matchLength > len) matchLength = len;
        if (matchLength < kMinMatch) {
            matchLength = 1;
            LzhEncodeSymbol(w, out, m, ring[r]);
        } else {
            LzhEncodeSymbol(w, out, m, matchLength + kLengthBias);
            LzhEncodeOffset(w, out, w.Lzh.MatchOffset);
        }
        w.Lzh.MatchLength = static_cast<uint16_t>(matchLength);

        unsigned i = 0;
        if (!inputEnded) {
            for (; i < matchLength; ++i) {
                const uint8_t c = GetSourceByte(w);
                if (w.EndOfInput) {
                    inputEnded = true;
                    break;
                }
                LzhRemovePosition(w, s);
                ring[s] = c;
                if (s < kRingMirror) ring[s + kRingSize] = c;
                s = (s + 1) & kRingMask;
                r = (r + 1) & kRingMask;
                LzhInsertPosition(w, r);
            }
        }
        // Past the end: the look-ahead shrinks by one per coded byte, and the
        // last positions are not inserted.
        for (; i < matchLength; ++i) {
            LzhRemovePosition(w, s);
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            --len;
            if (len != 0) LzhInsertPosition(w, r);
        }
    }
    out.Flush(w);
    w.Lzh.OutBitBuf = static_cast<uint16_t>(out.Buf);
    w.Lzh.OutBitCount = static_cast<uint8_t>(out.Count);
}
