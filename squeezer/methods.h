// The stored and run-length methods, and the routine table's contract:
// each routine takes bytes from GetSourceByte, stops when EndOfInput is set
// after a call, and gives bytes to PutSinkByte.
#pragma once

#include <cstdint>

#include "squeezer/workspace.h"

// Escape byte of the RLE stream: 94 00 is a literal 0x94, 94 c (c >= 1) is
// c - 1 further copies of the run byte.
inline constexpr uint8_t RLEEscape = 0x94;

void StoreCopy(TSqueezerWorkspace& w);
void RLEEncode(TSqueezerWorkspace& w);
void RLEDecode(TSqueezerWorkspace& w);
void PutRun(TSqueezerWorkspace& w, int32_t count, uint8_t b);

// Raised for a method whose codec is not part of this build.
DECLARE_EXCEPTION_CLASS(EMethodNotBuilt, Exception);
