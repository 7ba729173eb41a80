// Length-limited Huffman construction (see lh5_huffman.h).
#include "squeezer/lh5/lh5_huffman.h"

#include <cstring>

using namespace lh5;

namespace {

// Sifts heap[i] down. Smaller frequencies rise; on equal frequencies the left
// child and the entry being moved win, which fixes the tree's shape.
void RestoreHeap(uint16_t* heap, unsigned size, const uint16_t* freq, unsigned i) {
    const unsigned k = heap[i];
    for (;;) {
        unsigned j = 2 * i;
        if (j > size) break;
        if (j < size && freq[heap[j]] > freq[heap[j + 1]]) ++j;
        if (freq[k] <= freq[heap[j]]) break;
        heap[i] = heap[j];
        i = j;
    }
    heap[i] = static_cast<uint16_t>(k);
}

// Counts the symbols at each depth below `node`, depths of 16 and more as 16.
void TallyDepths(TLh5State& s, unsigned node, unsigned symbolCount) {
    if (node < symbolCount) {
        ++s.DepthCount[s.TreeDepth < kMaxCodeLen ? s.TreeDepth : kMaxCodeLen];
        return;
    }
    ++s.TreeDepth;
    TallyDepths(s, s.ZeroChild[node], symbolCount);
    TallyDepths(s, s.OneChild[node], symbolCount);
    --s.TreeDepth;
}

// Folding depths into 16 over-fills the code by `cum` units of 2^-16; each
// step takes one code from the longest length below 16 that has one and
// moves it one level down, where it makes room for itself and one folded
// code. Then hands the lengths out, longest first, along the sort list.
void LimitCodeLengths(TLh5State& s, uint8_t* bitLengths, const uint16_t* sortList) {
    uint16_t cum = 0; // 16 bits: a complete code sums to 65536, which is 0
    for (unsigned len = 1; len <= kMaxCodeLen; ++len)
        cum = static_cast<uint16_t>(cum + (s.DepthCount[len] << (kMaxCodeLen - len)));
    if (cum != 0) {
        s.DepthCount[kMaxCodeLen] = static_cast<uint16_t>(s.DepthCount[kMaxCodeLen] - cum);
        for (unsigned step = 0; step < cum; ++step) {
            for (unsigned len = kMaxCodeLen - 1; len > 0; --len) {
                if (s.DepthCount[len] != 0) {
                    --s.DepthCount[len];
                    s.DepthCount[len + 1] = static_cast<uint16_t>(s.DepthCount[len + 1] + 2);
                    break;
                }
            }
        }
    }
    for (unsigned len = kMaxCodeLen; len > 0; --len)
        for (unsigned k = s.DepthCount[len]; k > 0; --k) bitLengths[*sortList++] = static_cast<uint8_t>(len);
}

// Canonical code words, left-aligned: shorter codes first, equal lengths in
// ascending symbol order.
void AssignCodes(const TLh5State& s, unsigned symbolCount, const uint8_t* bitLengths,
                 uint16_t* codeTable) {
    uint16_t start[kMaxCodeLen + 2];
    start[1] = 0;
    for (unsigned len = 1; len <= kMaxCodeLen; ++len)
        start[len + 1] = static_cast<uint16_t>(start[len] + s.DepthCount[len] * (1u << (kMaxCodeLen - len)));
    for (unsigned i = 0; i < symbolCount; ++i) {
        const unsigned len = bitLengths[i];
        if (len == 0) continue;
        codeTable[i] = start[len];
        start[len] = static_cast<uint16_t>(start[len] + (1u << (kMaxCodeLen - len)));
    }
}

} // namespace

unsigned BuildHuffmanTree(TLh5State& s, unsigned symbolCount, uint16_t* freqTable,
                          uint8_t* bitLengths, uint16_t* codeTable) {
    uint16_t* const heap = s.Heap;
    unsigned size = 0;
    heap[1] = 0;
    std::memset(bitLengths, 0, symbolCount);
    for (unsigned i = 0; i < symbolCount; ++i)
        if (freqTable[i] != 0) heap[++size] = static_cast<uint16_t>(i);
    if (size < 2) {
        codeTable[heap[1]] = 0;
        return heap[1];
    }
    for (unsigned i = size / 2; i >= 1; --i) RestoreHeap(heap, size, freqTable, i);

    // Merge the two least frequent entries until one is left. The symbols
    // are listed in the order they leave the heap; the list lives in
    // codeTable until AssignCodes overwrites it.
    uint16_t* sortList = codeTable;
    unsigned next = symbolCount;
    unsigned k;
    do {
        const unsigned i = heap[1];
        if (i < symbolCount) *sortList++ = static_cast<uint16_t>(i);
        heap[1] = heap[size--];
        RestoreHeap(heap, size, freqTable, 1);
        const unsigned j = heap[1];
        if (j < symbolCount) *sortList++ = static_cast<uint16_t>(j);
        k = next++;
        freqTable[k] = static_cast<uint16_t>(freqTable[i] + freqTable[j]);
        heap[1] = static_cast<uint16_t>(k);
        RestoreHeap(heap, size, freqTable, 1);
        s.ZeroChild[k] = static_cast<uint16_t>(i);
        s.OneChild[k] = static_cast<uint16_t>(j);
    } while (size > 1);

    std::memset(s.DepthCount, 0, sizeof s.DepthCount);
    TallyDepths(s, k, symbolCount);
    LimitCodeLengths(s, bitLengths, codeTable);
    AssignCodes(s, symbolCount, bitLengths, codeTable);
    return k;
}
