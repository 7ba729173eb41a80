// Placeholder until the LH5 codec lands.
#include "squeezer/lh5/lh5.h"
#include "squeezer/methods.h"
void Lh5Expand(TSqueezerWorkspace&, int32_t) { throw EMethodNotBuilt("LH5"); }
void Lh5Compress(TSqueezerWorkspace&) { throw EMethodNotBuilt("LH5"); }
