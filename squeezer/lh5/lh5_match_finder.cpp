// The match finder's set-up (the trie itself is described in
// lh5_match_finder.h, where its per-position operations are inline for the
// encoder's loop).
#include "squeezer/lh5/lh5_match_finder.h"

using namespace lh5;

void TLh5MatchFinder::InitDictionary() {
    for (unsigned b = 0; b < 256; ++b) {
        NodeDepth()[kRootBase + b] = 1;
        NodePos()[kRootBase + b] = 0;
    }
    for (unsigned leaf = kLeafBase; leaf < kLeafBase + kWindowSize; ++leaf) ParentOf(leaf) = 0;
    FreeNode = 1;
    for (unsigned i = 1; i < kWindowSize - 1; ++i) NextOf(i) = static_cast<uint16_t>(i + 1);
    NextOf(kWindowSize - 1) = 0;
    std::memset(Links() + kBucketWord, 0, sizeof(uint16_t) * kBucketEntries);
}
