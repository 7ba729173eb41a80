// Method "LZH": the LZHUF stream (LZSS over a 4096-byte ring with one
// adaptive Huffman code of 314 symbols).
#pragma once

#include <cstdint>

class TSqueezerWorkspace;

// Decodes until at least expandedSize bytes have gone to PutSinkByte.
void LzhExpand(TSqueezerWorkspace& w, int32_t expandedSize);
// Codes the whole input.
void LzhCompress(TSqueezerWorkspace& w);
