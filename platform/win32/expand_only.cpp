// The installer only expands. These stand in for the component's two LZ
// compressors in setup.exe, so that the encoders and their match finders
// (about 12 KB of the stub's size budget) stay out of its link; the linker
// takes a library member only for a symbol that nothing else defines. A
// compression asked of the stub fails like any method that cannot compress.
#include "squeezer/exceptions.h"
#include "squeezer/lh5/lh5.h"
#include "squeezer/lzh/lzh.h"

void Lh5Compress(TSqueezerWorkspace&) { throw EUnableToCompress(msg::UnableToCompress); }
void LzhCompress(TSqueezerWorkspace&) { throw EUnableToCompress(msg::UnableToCompress); }
