// The adaptive Huffman model: start and rebuild (see lzh_model.h).
#include "squeezer/lzh/lzh_model.h"

#include <cstring>

#include "squeezer/workspace.h"

namespace {
TLzhModel ModelOf(TSqueezerWorkspace& w) {
    return TLzhModel{w.Lzh.NodeFreq, w.Lzh.NodeParent, w.Lzh.NodeChild};
}
} // namespace

void LzhStartModel(TSqueezerWorkspace& w) {
    using namespace lzh;
    uint16_t* const freq = w.Lzh.NodeFreq;
    int16_t* const parent = w.Lzh.NodeParent;
    int16_t* const child = w.Lzh.NodeChild;
    for (unsigned s = 0; s < kSymbols; ++s) {
        freq[s] = 1;
        child[s] = static_cast<int16_t>(kLeafMark + s);
        parent[kLeafMark + s] = static_cast<int16_t>(s);
    }
    // Pairing runs over the node numbers in one sequence, so the last leaf
    // pair's parent is paired with the first inner node of the next level.
    for (unsigned i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
        freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
        child[j] = static_cast<int16_t>(i);
        parent[i] = parent[i + 1] = static_cast<int16_t>(j);
    }
    for (unsigned n = kNodes; n < kNodeFreqEntries; ++n) freq[n] = kFreqStop;
    parent[kRoot] = 0;
    w.Lzh.OutBitCount = w.Lzh.InBitCount = 0;
    w.Lzh.OutBitBuf = w.Lzh.InBitBuf = 0;
}

void LzhRebuildModel(const TLzhModel& m) {
    using namespace lzh;
    uint16_t* const freq = m.Freq;
    int16_t* const parent = m.Parent;
    int16_t* const child = m.Child;

    // Gather the leaves in node order (so still sorted) and halve their
    // counts, rounding up so that no symbol drops to 0.
    unsigned j = 0;
    for (unsigned i = 0; i < kNodes; ++i) {
        if (child[i] >= static_cast<int16_t>(kLeafMark)) {
            freq[j] = static_cast<uint16_t>((unsigned{freq[i]} + 1) / 2);
            child[j] = child[i];
            ++j;
        }
    }
    // Pair the nodes from the lowest up again; each new inner node goes after
    // every node whose count is equal or lower. The scan stops at or above
    // i + 1, since f exceeds both of its children's counts.
    for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const unsigned f = unsigned{freq[i]} + freq[i + 1];
        unsigned k = n - 1;
        while (freq[k] > f) --k;
        ++k;
        const size_t moved = n - k;
        std::memmove(&freq[k + 1], &freq[k], moved * sizeof freq[0]);
        std::memmove(&child[k + 1], &child[k], moved * sizeof child[0]);
        freq[k] = static_cast<uint16_t>(f);
        child[k] = static_cast<int16_t>(i);
    }
    // Parents follow from the children.
    for (unsigned i = 0; i < kNodes; ++i) {
        const unsigned k = static_cast<unsigned>(child[i]);
        parent[k] = static_cast<int16_t>(i);
        if (k < kLeafMark) parent[k + 1] = static_cast<int16_t>(i);
    }
}

void LzhRebuildModel(TSqueezerWorkspace& w) { LzhRebuildModel(ModelOf(w)); }

void LzhUpdateModel(TSqueezerWorkspace& w, unsigned symbol) {
    LzhUpdateModel(ModelOf(w), symbol);
}
