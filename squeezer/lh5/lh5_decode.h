// Decode tables of the -lh5- decoder, shared by its length lists.
#pragma once

#include <cstdint>

#include "squeezer/lh5/lh5_state.h"

// Builds the canonical code of symbolCount symbols from their bit lengths:
// code words of at most tableBits bits fill lookupTable (2^tableBits entries,
// indexed by the next tableBits bits of the stream) directly; longer ones hang
// in overflow trees whose roots sit in the lookup entries after the short
// codes and whose nodes, numbered from symbolCount, use ZeroChild/OneChild.
//
// Raises ELZHBadDecodeTable ("Bad decode table in archive!") unless every
// length is at most 16 and the lengths form a complete code (the sum of
// 2^(16-L) over the non-zero lengths is exactly 65536). On success every
// lookup entry and every tree node reachable from it is defined, so any bit
// sequence decodes to a symbol below symbolCount.
//
// With packLengths, a lookup entry that holds a symbol carries its code length
// in bits 10-14 as well (tree roots and tree leaves stay plain), so that the
// symbol loop gets both from one load.
void BuildDecodeTable(TLh5State& s, unsigned symbolCount, const uint8_t* bitLengths,
                      unsigned tableBits, uint16_t* lookupTable, bool packLengths = false);
