// The benchmark's corpus: generated from fixed seeds, so every run and every
// machine measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CorpusPart {
    std::string name;
    std::vector<uint8_t> data;
};

// Text, source code, executable-like binary, runs and incompressible data;
// 16 MiB in all (scale 1), or scale times as much.
std::vector<CorpusPart> MakeCorpus(unsigned scale = 1);
