// The table of fuzz targets: one entry per entry point of the system.
#include <cstring>

#include "fuzz/harness/harness.h"

namespace {
// FindFuzzTarget looks targets up by these names, and FuzzTargets hands out the entries in this
// order.
constexpr FuzzTarget kTargets[] = {
    {"expand_block", FuzzExpandBlock},     {"lh5_decode", FuzzLh5Decode},
    {"lzh_decode", FuzzLzhDecode},         {"rle_decode", FuzzRleDecode},
    {"round_trip_non", FuzzRoundTripNon},  {"round_trip_rle", FuzzRoundTripRle},
    {"round_trip_lh5", FuzzRoundTripLh5},  {"round_trip_lzh", FuzzRoundTripLzh},
    {"package_reader", FuzzPackageReader}, {"extract_path", FuzzExtractPath},
    {"install_run", FuzzInstallRun},
};
} // namespace

std::span<const FuzzTarget> FuzzTargets() {
    return kTargets;
}

// A linear search for an exact name; an unknown name gives nullptr.
const FuzzTarget* FindFuzzTarget(const std::string& name) {
    for (const FuzzTarget& t : kTargets)
        if (name == t.name) return &t;
    return nullptr;
}
