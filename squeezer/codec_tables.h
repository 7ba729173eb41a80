// Allocation of a codec's fixed tables, shared by the LH5 and LZH codecs.
//
// Tables are plain heap blocks, allocated at the start of a coding run and
// released on every exit; their contents are not cleared (each algorithm
// initialises what it reads). A failed allocation is the platform's
// out-of-memory exception.
#pragma once

#include <cstdlib>

#include "platform/exceptions.h"

template <typename T>
void AllocateTable(T*& table, unsigned entries) {
    table = static_cast<T*>(std::malloc(sizeof(T) * entries));
    if (!table) throw EOutOfMemory(msg::OutOfMemory);
}

// Frees the table, if any, and clears its slot, so a second release is harmless.
template <typename T>
void ReleaseTable(T*& table) {
    std::free(table);
    table = nullptr;
}
