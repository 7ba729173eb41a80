// Corpus generators. Each part imitates the statistics that matter to an LZ
// coder with Huffman back end: a skewed symbol distribution, repeated words
// and phrases at all distances, and (for binaries) structured fields with
// small numbers next to long runs and tables.
#include "corpus.h"

#include <cmath>
#include <cstring>

namespace {

// xorshift64*: a fixed, fast generator; never seeded from the clock.
class Rng {
public:
    // Multiplying the seed and adding 1 spreads the small seeds used here (1 to 5) over the state,
    // and seed 0 starts at state 1 rather than at zero, which xorshift would never leave.
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    // Takes the top 31 bits of the output modulo n, so n must be nonzero; Below(3) returns 0, 1 or
    // 2.
    unsigned Below(unsigned n) { return static_cast<unsigned>((Next() >> 33) % n); }
    // Zipf-like pick from [0, n): small indices much more likely.
    unsigned Skewed(unsigned n) {
        // Shifting out 11 bits leaves 53, and dividing by 2^53 puts u in [0, 1).
        const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        // Cubing u skews the pick toward 0 while keeping it below n: u = 0.5 gives 0.125 * n, so
        // half of all picks land in the lowest eighth; with n = 26, u = 0.5 gives 3.
        return static_cast<unsigned>(std::pow(u, 3.0) * n);
    }

private:
    uint64_t s_;
};

std::vector<std::string> MakeWords(Rng& rng, unsigned count, unsigned minLen, unsigned maxLen) {
    // The letters are ordered so that Skewed(26) favours the first ones, giving words a lopsided
    // letter distribution.
    static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
    std::vector<std::string> words;
    for (unsigned i = 0; i < count; ++i) {
        std::string w;
        // The length is uniform in [minLen, maxLen]; minLen must not exceed maxLen, or the
        // unsigned subtraction wraps.
        const unsigned len = minLen + rng.Below(maxLen - minLen + 1);
        for (unsigned k = 0; k < len; ++k) w += letters[rng.Skewed(26)];
        words.push_back(w);
    }
    return words;
}

void Append(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

std::vector<uint8_t> Text(size_t size, uint64_t seed) {
    Rng rng(seed);
    // Words may repeat, and Skewed makes the first few of the 6000 far more frequent.
    const auto words = MakeWords(rng, 6000, 1, 11);
    std::vector<uint8_t> out;
    bool capital = true;
    unsigned inLine = 0;
    while (out.size() < size) {
        std::string w = words[rng.Skewed(words.size())];
        // All generated letters are lowercase a to z, so this shift yields the capital letter.
        if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        capital = false;
        Append(out, w);
        // Counts the word plus one separator; commas, full stops and line breaks are not counted.
        inLine += w.size() + 1;
        const unsigned r = rng.Below(100);
        if (r < 7) { Append(out, "."); capital = true; }
        else if (r < 12) Append(out, ",");
        // A line breaks after more than 70 counted characters, and one break in eight (on average)
        // adds an empty line.
        if (inLine > 70) { Append(out, "\r\n"); inLine = 0; if (rng.Below(8) == 0) Append(out, "\r\n"); }
        else Append(out, " ");
    }
    // The last word usually overshoots the target size; truncating makes every part exactly size
    // bytes.
    out.resize(size);
    return out;
}

std::vector<uint8_t> Source(size_t size, uint64_t seed) {
    Rng rng(seed);
    const auto names = MakeWords(rng, 900, 3, 14);
    static const char* keywords[] = {"if (", "for (", "while (", "return ", "int ", "const ",
                                      "unsigned ", "static ", "void ", "else ", "case ", "break;"};
    static const char* ops[] = {" = ", " + ", " - ", " == ", " != ", " < ", "->", ".", " & ", " << "};
    std::vector<uint8_t> out;
    unsigned depth = 0;
    while (out.size() < size) {
        std::string line(4 * depth, ' ');
        const unsigned r = rng.Below(100);
        // A closing brace needs open depth; at depth 0 the 4 percent falls through to the comment
        // case.
        if (r < 4 && depth > 0) {
            // The depth is decremented first, so the brace is indented at the level of the
            // statement that opened it.
            line = std::string(4 * --depth, ' ') + "}";
        } else if (r < 10) {
            line += "// " + names[rng.Skewed(names.size())] + " " + names[rng.Skewed(names.size())] +
                    " " + names[rng.Skewed(names.size())];
        } else {
            line += keywords[rng.Skewed(12)];
            const unsigned terms = 1 + rng.Below(4);
            for (unsigned t = 0; t < terms; ++t) {
                if (t) line += ops[rng.Skewed(10)];
                line += names[rng.Skewed(names.size())];
                if (rng.Below(5) == 0) line += "[" + std::to_string(rng.Skewed(64)) + "]";
            }
            // Values 91 to 99 open a block, about 9 percent of statements, and nesting stops at
            // depth 6.
            if (r > 90 && depth < 6) { line += ") {"; ++depth; }
            else line += ";";
        }
        Append(out, line + "\n");
    }
    out.resize(size);
    return out;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // Least significant byte first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Binary(size_t size, uint64_t seed) {
    Rng rng(seed);
    // A small "instruction set": opcodes of skewed frequency, each followed by
    // operands that are register bytes, small displacements or addresses
    // near a few bases.
    std::vector<uint8_t> opcodes(64);
    // The 64 opcodes are random bytes and may repeat.
    for (auto& o : opcodes) o = static_cast<uint8_t>(rng.Next());
    const uint32_t bases[] = {0x00401000, 0x00402000, 0x0040A000, 0x10001000};
    const auto symbols = MakeWords(rng, 400, 4, 18);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        const unsigned section = rng.Below(100);
        if (section < 70) { // code
            // A code section runs at least 2048 to 10239 bytes; the last instruction can push it
            // up to 5 bytes past end.
            const size_t end = out.size() + 2048 + rng.Below(8192);
            while (out.size() < end) {
                const unsigned op = rng.Skewed(64);
                out.push_back(opcodes[op]);
                // The opcode's index picks its operand: a byte from 0xC0 to 0xFF, a byte skewed
                // toward 0, a 4-byte address up to 16380 past a base, or none.
                switch (op % 4) {
                case 0: out.push_back(static_cast<uint8_t>(0xC0 + rng.Skewed(64))); break;
                case 1: out.push_back(static_cast<uint8_t>(rng.Skewed(256))); break;
                case 2: Put32(out, bases[rng.Skewed(4)] + 4 * rng.Skewed(4096)); break;
                default: break;
                }
            }
        } else if (section < 80) { // zero padding
            out.insert(out.end(), 512 + rng.Below(3584), 0);
        } else if (section < 90) { // import/export name table
            for (unsigned n = 0, k = 20 + rng.Below(60); n < k; ++n) {
                Append(out, symbols[rng.Skewed(symbols.size())]);
                out.push_back(0);
                // Pads each name to an even offset.
                if (out.size() & 1) out.push_back(0);
            }
        } else { // relocation-like table of ascending addresses
            uint32_t a = bases[rng.Below(4)];
            for (unsigned n = 0, k = 64 + rng.Below(512); n < k; ++n) {
                // Steps of 1 to 64 keep the addresses strictly ascending.
                a += 1 + rng.Skewed(64);
                Put32(out, a);
            }
        }
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Runs(size_t size, uint64_t seed) {
    Rng rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        // One run in four repeats a random byte; the rest repeat 0, 0x7F or 0xFE.
        const uint8_t b = rng.Below(4) == 0 ? static_cast<uint8_t>(rng.Next()) : static_cast<uint8_t>(rng.Below(3) * 0x7F);
        // Run lengths range from 1 to 3000 and are mostly short.
        out.insert(out.end(), 1 + rng.Skewed(3000), b);
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Random(size_t size, uint64_t seed) {
    Rng rng(seed);
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; i += 8) {
        const uint64_t x = rng.Next();
        // The final chunk copies only the bytes still left, for example 3 when size is 11, and the
        // bytes are laid out in host order.
        std::memcpy(out.data() + i, &x, size - i < 8 ? size - i : 8);
    }
    return out;
}

} // namespace

std::vector<CorpusPart> MakeCorpus(unsigned scale) {
    constexpr size_t MiB = size_t{1} << 20;
    // The parts total 16 MiB times scale, and each has its own seed, so the parts differ and
    // repeat from run to run.
    return {
        {"text", Text(4 * MiB * scale, 1)},
        {"source", Source(4 * MiB * scale, 2)},
        {"binary", Binary(4 * MiB * scale, 3)},
        {"runs", Runs(2 * MiB * scale, 4)},
        {"random", Random(2 * MiB * scale, 5)},
    };
}
