// The bodies of the fuzz targets, shared by the libFuzzer programs (fuzz/)
// and the regression test (tests/fuzz_regressions/), so that a crashing input
// replays through exactly the code that found it.
//
// Contract of every harness function:
//  - it takes any byte string (empty included) and owns nothing afterwards;
//  - it returns normally when the input was accepted, or refused the way the
//    entry point promises (one of the exception classes it may raise, or the
//    bound of a TBoundedSink);
//  - it throws HarnessFailure when the entry point broke a promise that the
//    harness can check (a wrong result, a failure reported as success, an
//    exception of an unexpected class). Under libFuzzer that exception is
//    uncaught and ends the run as a crash; the regression test reports it;
//  - memory faults, leaks and undefined behaviour are left to the sanitizers.
//
// Each harness resets any global it changes (TMemoryStream::MaxCapacity)
// before it returns, so inputs are independent of each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

struct HarnessFailure : std::logic_error {
    using std::logic_error::logic_error;
};

using HarnessFn = void (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name; // the libFuzzer program's name and its corpus folder
    HarnessFn run;
};

// Every fuzz target, in the order scripts/fuzz runs them.
std::span<const FuzzTarget> FuzzTargets();
// The target with this name, or nullptr.
const FuzzTarget* FindFuzzTarget(const std::string& name);

// Input layouts (all integers little-endian; missing bytes read as 0):
//
// expand_block:  [options 1][Key 4][source stream ...]
//   options bit 0: OnRecognize accepts every unknown method id ("CUS", no
//                  OnExpand handler);
//   options bit 1: OnShowProgress asks to abort at report number options>>4
//                  (0 = the opening report);
//   options bit 2: destination is a TBoundedSink of 128 KiB instead of a
//                  TMemoryStream capped at 1 MiB.
void FuzzExpandBlock(const uint8_t* data, size_t size);

// lh5_decode, lzh_decode, rle_decode:  [ExpandedSize 4][coded data ...]
// CodeStream in the expand direction, into a TBoundedSink of 128 KiB.
void FuzzLh5Decode(const uint8_t* data, size_t size);
void FuzzLzhDecode(const uint8_t* data, size_t size);
void FuzzRleDecode(const uint8_t* data, size_t size);

// round_trip_<method>:  [options 1][Key 4][data ...]
//   options bits 0-1: lock mode (0, 1, 2; 3 counts as -1, unlocked);
//   the key is used only when the lock mode is positive (0 becomes 1).
// CompressBlock twice (same component, then a fresh one: the coded bytes
// must not differ), ExpandBlock, and the data must come back unchanged.
void FuzzRoundTripNon(const uint8_t* data, size_t size);
void FuzzRoundTripRle(const uint8_t* data, size_t size);
void FuzzRoundTripLh5(const uint8_t* data, size_t size);
void FuzzRoundTripLzh(const uint8_t* data, size_t size);

// package_reader:  the installer file itself (image, package, trailer).
// Read item by item as the install run does, then entry by entry as the
// tools do; only EReadError and EConvertError may end a read.
void FuzzPackageReader(const uint8_t* data, size_t size);

// extract_path:  a package entry's target path, as `mksetup extract` maps it
// to a path under its folder; no component may climb out of the folder.
void FuzzExtractPath(const uint8_t* data, size_t size);

// install_run:  [options 1][answers 4][installer file ...]
//   options bits 0-1: platform id (2, 1, 2, 3: NT, 95 family, NT, other);
//   options bit 2: registry writes fail; bits 3-4: shell link object
//                  missing (1) or lacking an interface (2);
//   options bit 5: the installer runs from a UNC share;
//   answers: question k is answered Yes when bit k is set.
// RunInstaller on the in-process test face: it must end with exit code 0 or
// 1 (1 only after the error handler's box), leave its own file unchanged and
// no file open, and write nothing under HKEY_CURRENT_USER.
void FuzzInstallRun(const uint8_t* data, size_t size);
