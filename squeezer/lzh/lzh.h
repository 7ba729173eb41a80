// Method "LZH": the LZHUF stream (LZSS over a 4096-byte ring with a 60-byte
// look-ahead; literals and match lengths share one adaptive Huffman code of
// 314 symbols, match offsets use a fixed prefix code for their upper six
// bits). The stream has no header and no end mark: the block header carries
// the expanded size.
//
// Both routines run inside CodeStream, take bytes from GetSourceByte and give
// bytes to PutSinkByte; they allocate their tables per call and release them
// on every exit (lzh_tables.h).
#pragma once

#include <cstdint>

class TSqueezerWorkspace;

// Decodes until at least expandedSize bytes have gone to PutSinkByte; the
// last match is copied whole, so a foreign stream may yield up to 59 bytes
// more. Never rejects a stream: coded data that ends early reads as zero
// bits. expandedSize 0 or less does nothing and allocates nothing.
void LzhExpand(TSqueezerWorkspace& w, int32_t expandedSize);

// Codes the whole input (until EndOfInput) and flushes the last bits. An
// empty input codes to no bytes. EUnableToCompress from PutSinkByte leaves
// with the tables released.
void LzhCompress(TSqueezerWorkspace& w);
