// sqz_bench: compress and expand throughput of the component's methods on a
// generated 16 MiB corpus, in memory through CodeStream, with zlib (deflate
// level 6 / inflate) measured in the same run as the yardstick.
//
//   sqz_bench [--repeat N] [--scale K] [--parts] [--wall] [--only METHOD]
//
// Each figure is the best of N runs (default 3) per corpus part; a method's
// throughput is the corpus size over the sum of its best part times, in MB/s
// (10^6 bytes of uncompressed data per second), in both directions.
//
// Times are the thread's CPU time, not wall-clock time: on a shared machine
// the engine's yield after each 8 KiB refill (sched_yield) hands the processor
// to whoever waits, which would charge other processes' work to our methods
// and not to zlib. On an idle machine the two clocks agree to within the
// yields' cost. --wall measures wall-clock time instead.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <vector>

#include "corpus.h"
#include "squeezer/methods.h"
#include "squeezer/squeezer.h"

namespace {

bool g_wall = false;

// The clock of every measurement: thread CPU time, or wall-clock with --wall.
struct Clock {
    using time_point = double;
    static double now() {
        timespec ts;
        clock_gettime(g_wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
};

struct Figures {
    double compressSeconds = 0;
    double expandSeconds = 0;
    uint64_t coded = 0;
    uint64_t plain = 0;
    bool skipped = false;
    std::string note;
};

double Seconds(double a, double b) { return b - a; }

void Fail(const std::string& what) {
    std::fprintf(stderr, "sqz_bench: %s\n", what.c_str());
    std::exit(2);
}

// One part through one of our methods, both directions, verified.
void MeasureOurs(TSqueezer& sq, uint8_t method, const std::vector<uint8_t>& data, int repeats,
                 Figures& f) {
    const int32_t size = static_cast<int32_t>(data.size());
    // Let a method that expands its input finish, so every method is timed
    // over the whole part (the front end would store such a block instead).
    sq.CompressMargin = -size - 4096;
    TMemoryStream source, coded, expanded;
    source.WriteBuffer(data.data(), size);
    coded.SetSize(int64_t{size} * 2 + 8192);
    expanded.SetSize(int64_t{size} + 8192);

    int32_t codedSize = 0, checksum = 0;
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        source.SetPosition(0);
        coded.SetPosition(0);
        const auto t0 = Clock::now();
        codedSize = sq.CodeStream(coded, source, size, 0, method, checksum, false, false);
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    f.compressSeconds += best;

    best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        coded.SetPosition(0);
        expanded.SetPosition(0);
        int32_t sum = 0;
        const auto t0 = Clock::now();
        sq.CodeStream(expanded, coded, codedSize, size, method, sum, true, false);
        best = std::min(best, Seconds(t0, Clock::now()));
        if (sum != checksum || std::memcmp(expanded.Memory(), data.data(), data.size()) != 0)
            Fail("round trip failed");
    }
    f.expandSeconds += best;
    f.coded += static_cast<uint64_t>(codedSize);
    f.plain += data.size();
}

void MeasureZlib(const std::vector<uint8_t>& data, int repeats, Figures& f) {
    std::vector<uint8_t> coded(compressBound(data.size()));
    std::vector<uint8_t> back(data.size());
    uLongf codedSize = 0;
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        codedSize = coded.size();
        const auto t0 = Clock::now();
        if (compress2(coded.data(), &codedSize, data.data(), data.size(), 6) != Z_OK) Fail("deflate");
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    f.compressSeconds += best;
    best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        uLongf backSize = back.size();
        const auto t0 = Clock::now();
        if (uncompress(back.data(), &backSize, coded.data(), codedSize) != Z_OK) Fail("inflate");
        best = std::min(best, Seconds(t0, Clock::now()));
        if (backSize != data.size() || back != data) Fail("zlib round trip failed");
    }
    f.expandSeconds += best;
    f.coded += codedSize;
    f.plain += data.size();
}

double Rate(uint64_t bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

void PrintRow(const char* name, const Figures& f, const Figures& zlib) {
    if (f.skipped) {
        std::printf("%-16s %s\n", name, f.note.c_str());
        return;
    }
    const double c = Rate(f.plain, f.compressSeconds), e = Rate(f.plain, f.expandSeconds);
    const double zc = Rate(zlib.plain, zlib.compressSeconds), ze = Rate(zlib.plain, zlib.expandSeconds);
    std::printf("%-16s %6.1f%%  %9.1f  %6.2fx  %9.1f  %6.2fx\n", name,
                100.0 * static_cast<double>(f.coded) / static_cast<double>(f.plain), c, c / zc, e,
                e / ze);
}

} // namespace

int main(int argc, char** argv) {
    int repeats = 3;
    unsigned scale = 1;
    bool parts = false;
    std::string only; // measure just this method (and zlib)
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
        else if (a == "--scale" && i + 1 < argc) scale = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--parts") parts = true;
        else if (a == "--wall") g_wall = true;
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::fprintf(stderr, "usage: sqz_bench [--repeat N] [--scale K] [--parts] [--wall] [--only METHOD]\n");
            return 2;
        }
    }

    const auto corpus = MakeCorpus(scale);
    uint64_t total = 0;
    for (const auto& p : corpus) total += p.data.size();
    std::printf("corpus: %.1f MiB (", static_cast<double>(total) / (1 << 20));
    for (size_t i = 0; i < corpus.size(); ++i)
        std::printf("%s%s %.1f MiB", i ? ", " : "", corpus[i].name.c_str(),
                    static_cast<double>(corpus[i].data.size()) / (1 << 20));
    std::printf("), best of %d runs per part, %s time\n\n", repeats,
                g_wall ? "wall-clock" : "thread CPU");

    struct Method { const char* name; uint8_t index; };
    const Method methods[] = {{"NON", block::kStored}, {"RLE", block::kRLE}, {"LZH", block::kLZH},
                              {"LH5", block::kLH5}};

    // Rows: zlib, then each method; columns per part and for the whole corpus.
    std::vector<std::vector<Figures>> perPart(1 + std::size(methods), std::vector<Figures>(corpus.size()));
    std::vector<Figures> whole(1 + std::size(methods));
    TSqueezer sq(nullptr);
    for (size_t p = 0; p < corpus.size(); ++p) {
        MeasureZlib(corpus[p].data, repeats, perPart[0][p]);
        for (size_t m = 0; m < std::size(methods); ++m) {
            Figures& f = perPart[1 + m][p];
            if (!only.empty() && only != methods[m].name) {
                f.skipped = true;
                f.note = "not measured (--only)";
                continue;
            }
            try {
                MeasureOurs(sq, methods[m].index, corpus[p].data, repeats, f);
            } catch (const EMethodNotBuilt&) {
                f.skipped = true;
                f.note = "skipped: not built (EMethodNotBuilt)";
            }
        }
    }
    for (size_t r = 0; r < whole.size(); ++r) {
        for (const Figures& f : perPart[r]) {
            whole[r].compressSeconds += f.compressSeconds;
            whole[r].expandSeconds += f.expandSeconds;
            whole[r].coded += f.coded;
            whole[r].plain += f.plain;
            if (f.skipped) { whole[r].skipped = true; whole[r].note = f.note; }
        }
    }

    auto table = [&](const char* title, auto pick) {
        std::printf("%s\n%-16s %7s  %9s  %7s  %9s  %7s\n", title, "method", "coded", "comp MB/s",
                    "x zlib", "exp MB/s", "x zlib");
        PrintRow("zlib -6", pick(0), pick(0));
        for (size_t m = 0; m < std::size(methods); ++m) PrintRow(methods[m].name, pick(1 + m), pick(0));
        std::printf("\n");
    };
    if (parts)
        for (size_t p = 0; p < corpus.size(); ++p)
            table(("part: " + corpus[p].name).c_str(), [&](size_t r) -> const Figures& { return perPart[r][p]; });
    table("whole corpus", [&](size_t r) -> const Figures& { return whole[r]; });

    // The speed targets, as multiples of zlib on the whole corpus: LH5 at
    // least as fast as deflate -6 and inflate; LZH, whose adaptive code is
    // updated after every symbol, half of deflate -6 and a quarter of inflate.
    struct Target { const char* name; double compress, expand; };
    const Target targets[] = {{"LZH", 0.50, 0.25}, {"LH5", 1.00, 1.00}};
    const Figures& z = whole[0];
    for (const Target& t : targets) {
        size_t m = 0;
        while (std::string(methods[m].name) != t.name) ++m;
        const Figures& f = whole[1 + m];
        if (f.skipped) continue;
        const double c = Rate(f.plain, f.compressSeconds) / Rate(z.plain, z.compressSeconds);
        const double e = Rate(f.plain, f.expandSeconds) / Rate(z.plain, z.expandSeconds);
        std::printf("%s compress %.3fx zlib deflate -6 (target >= %.2fx): %s\n", t.name, c, t.compress,
                    c >= t.compress ? "met" : "NOT met");
        std::printf("%s expand   %.3fx zlib inflate    (target >= %.2fx): %s\n", t.name, e, t.expand,
                    e >= t.expand ? "met" : "NOT met");
    }
    return 0;
}
