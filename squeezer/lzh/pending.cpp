// Placeholder until the LZH codec lands.
#include "squeezer/lzh/lzh.h"
#include "squeezer/methods.h"
void LzhExpand(TSqueezerWorkspace&, int32_t) { throw EMethodNotBuilt("LZH"); }
void LzhCompress(TSqueezerWorkspace&) { throw EMethodNotBuilt("LZH"); }
