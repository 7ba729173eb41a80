// Method "LH5": the LHA -lh5- stream (LZSS over an 8192-byte window with
// static Huffman codes sent at the head of every block).
#pragma once

#include <cstdint>

class TSqueezerWorkspace;

// Decodes until at least expandedSize bytes have gone to PutSinkByte.
void Lh5Expand(TSqueezerWorkspace& w, int32_t expandedSize);
// Codes the whole input.
void Lh5Compress(TSqueezerWorkspace& w);
