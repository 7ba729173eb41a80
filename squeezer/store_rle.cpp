// Methods "NON" (stored) and "RLE" (run-length with one escape byte).
//
// RLE stream items:  b (b != 94)  -> b
//                    94 00        -> 94
//                    94 c (c > 0) -> c - 1 more copies of the run byte, which is
//                                    the first byte of the item before (00 at
//                                    the start, 94 after an escape item).
#include "squeezer/methods.h"

void StoreCopy(TSqueezerWorkspace& w) {
    for (;;) {
        const uint8_t b = GetSourceByte(w);
        if (w.EndOfInput) return;
        PutSinkByte(w, b);
    }
}

void PutRun(TSqueezerWorkspace& w, int32_t count, uint8_t b) {
    if (count == 0 || count > 2) {
        PutSinkByte(w, RLEEscape);
        PutSinkByte(w, static_cast<uint8_t>(count));
    } else {
        for (int32_t i = 1; i < count; ++i) PutSinkByte(w, b);
    }
}

void RLEEncode(TSqueezerWorkspace& w) {
    for (;;) {
        const uint8_t b = GetSourceByte(w);
        if (w.EndOfInput) {
            if (w.InRun) PutRun(w, w.RunCount, w.PrevByte);
            return;
        }
        if (w.InRun) {
            if (b == w.PrevByte && w.RunCount < 255) {
                ++w.RunCount;
            } else {
                PutRun(w, w.RunCount, w.PrevByte);
                w.PrevByte = b;
                if (b == RLEEscape)
                    PutRun(w, 0, RLEEscape);
                else
                    PutSinkByte(w, b);
                w.InRun = false;
            }
        } else {
            if (b == RLEEscape) {
                PutRun(w, 0, b);
            } else if (b == w.PrevByte && !w.FirstByte) {
                // The first byte of the pair is already out as a literal.
                w.RunCount = 2;
                w.InRun = true;
            } else {
                PutSinkByte(w, b);
            }
            w.PrevByte = b;
        }
        w.FirstByte = false;
    }
}

void RLEDecode(TSqueezerWorkspace& w) {
    for (;;) {
        const uint8_t b = GetSourceByte(w);
        if (w.EndOfInput) return;
        if (b != RLEEscape) {
            PutSinkByte(w, b);
        } else {
            // A missing count byte at the very end reads as 0: a literal 94.
            const uint8_t c = GetSourceByte(w);
            w.RunCount = c;
            if (c == 0) {
                PutSinkByte(w, RLEEscape);
            } else {
                for (w.RunCount = c - 1; w.RunCount > 0; --w.RunCount) PutSinkByte(w, w.PrevByte);
            }
        }
        w.PrevByte = b;
    }
}
