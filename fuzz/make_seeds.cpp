// Writes the seed corpora under fuzz/corpus/<target>/ from fixed inputs and
// the system's own compressor, so that every seed can be made again:
//
//   build/fuzz/make_seeds fuzz/corpus
//
// A method whose codec is not built yet is left out (run it again once it
// lands). Seeds are small on purpose: the fuzzer finds the rest.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "setup/package_layout.h"
#include "squeezer/compress_block.h"
#include "squeezer/methods.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {
fs::path gRoot;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = gRoot / target;
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + (dir / name).string());
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes LE32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One block of `data`, or nothing when the method's codec is not built.
// Returns whether the block was written with the method asked for.
bool Compress(const Bytes& data, uint8_t method, int32_t lockMode, int32_t key, Bytes& block) {
    TSqueezer sq(nullptr);
    sq.Key = key;
    sq.CompressMargin = -64; // tiny inputs still get their method
    TMemoryStream in, out;
    Load(in, data);
    try {
        const TCompressResult r = CompressBlock(sq, out, in, in.Size(), method, lockMode);
        block = Contents(out);
        return r.MethodIndex == method;
    } catch (const EMethodNotBuilt&) {
        return false;
    }
}

// An installer file: image, title, reserved byte, entries, end marker, trailer.
struct SeedEntry {
    std::string target;
    char runCode;
    std::string fields[6]; // five shortcut fields, then the replace field
    Bytes block;
};
Bytes Package(const std::string& title, const std::vector<SeedEntry>& entries) {
    const std::string image = "MZ image";
    std::string p = image + title + char(pkg::kFieldEnd) + char(pkg::kReservedByte);
    for (const SeedEntry& e : entries) {
        p += e.target + char(pkg::kFieldEnd) + e.runCode;
        for (const std::string& f : e.fields)
            p += f + char(pkg::kFieldEnd);
        const Bytes size = LE32(int32_t(e.block.size()));
        p.append(size.begin(), size.end());
        p.append(e.block.begin(), e.block.end());
    }
    p += char(pkg::kFieldEnd);
    Bytes out(p.begin(), p.end());
    const Bytes trailer = LE32(int32_t(image.size()));
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

const char* Id(uint8_t method) {
    switch (method) {
    case block::kRLE:
        return "rle";
    case block::kLZH:
        return "lzh";
    case block::kLH5:
        return "lh5";
    default:
        return "non";
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
        return 2;
    }
    gRoot = argv[1];
    TestRandom rnd(9);
    const Bytes text = rnd.Text(2000);
    const Bytes longText = rnd.Text(12000);
    const Bytes noise = rnd.RandomBytes(600);
    Bytes runs;
    for (int i = 0; i < 40; ++i)
        runs.insert(runs.end(), 3 + i * 7 % 300, uint8_t(i * 37));
    runs.push_back(0x94);
    runs.push_back(0x94);

    const uint8_t methods[] = {block::kStored, block::kRLE, block::kLZH, block::kLH5};
    for (uint8_t m : methods) {
        Bytes b;
        // expand_block: [options][key][block]
        if (Compress(text, m, 0, 0, b)) {
            Write("expand_block", std::string(Id(m)) + "_text", Cat({{0}, LE32(0), b}));
            Write("expand_block", std::string(Id(m)) + "_text_sink", Cat({{4}, LE32(0), b}));
            // Abort at the first refill report.
            Write("expand_block", std::string(Id(m)) + "_text_abort", Cat({{0x12}, LE32(0), b}));
        }
        if (Compress(runs, m, 2, 0x5A17C3E1, b))
            Write("expand_block", std::string(Id(m)) + "_locked2", Cat({{0}, LE32(0x5A17C3E1), b}));
        if (Compress(noise, m, 1, 77, b))
            Write("expand_block", std::string(Id(m)) + "_locked1", Cat({{0}, LE32(77), b}));

        // <method>_decode: [ExpandedSize][coded data]
        if (m != block::kStored) {
            const std::string decode = std::string(Id(m)) + "_decode";
            if (Compress(text, m, 0, 0, b))
                Write(decode, "text",
                      Cat({LE32(int32_t(text.size())), Bytes(b.begin() + 21, b.end())}));
            if (Compress(runs, m, 0, 0, b))
                Write(decode, "runs",
                      Cat({LE32(int32_t(runs.size())), Bytes(b.begin() + 21, b.end())}));
            if (m != block::kRLE && Compress(longText, m, 0, 0, b))
                Write(decode, "long_text",
                      Cat({LE32(int32_t(longText.size())), Bytes(b.begin() + 21, b.end())}));
        }

        // round_trip_<method>: [options][key][data]
        const std::string rt = std::string("round_trip_") + Id(m);
        Write(rt, "text", Cat({{0}, LE32(0), text}));
        Write(rt, "runs_locked2", Cat({{2}, LE32(0x01020304), runs}));
        Write(rt, "noise_locked1", Cat({{1}, LE32(5), noise}));
        Write(rt, "empty", Cat({{0}, LE32(0)}));
        if (m == block::kLH5 || m == block::kLZH)
            Write(rt, "long_text", Cat({{0}, LE32(0), longText}));
    }

    // Installer files. The package builder codes blocks with LH5; NON and RLE
    // stand in until that codec is built.
    Bytes readme, program, uninstaller;
    if (!Compress(text, block::kLH5, 0, 0, readme)) Compress(text, block::kRLE, 0, 0, readme);
    Compress(runs, block::kRLE, 0, 0, program);
    Compress(Hex("4D 5A 90 00"), block::kStored, 0, 0, uninstaller);
    const Bytes twoEntries =
        Package("Demo Product",
                {{"<p>\\Demo\\demo.exe", '0', {"?Demo", "", "Demo", "", "", "0"}, program},
                 {"<p>\\Demo\\Readme.txt", '2', {"", "", "", "", "", "1Replace it?"}, readme}});
    Write("package_reader", "two_entries", twoEntries);
    // install_run: [options][answers][installer file]; Yes to every question.
    Write("install_run", "two_entries", Cat({{0}, LE32(-1), twoEntries}));
    Write("install_run", "two_entries_win95_no", Cat({{1}, LE32(0), twoEntries}));
    Write("package_reader", "empty_package", Package("", {}));
    Write(
        "package_reader", "uninstaller",
        Package(
            "Demo",
            {{"<p>\\Demo\\Uninstall.exe", '0', {"", "Demo (remove)", "", "", "", "0"}, uninstaller},
             {"<u>\\x.txt", '3', {"", "", "", "", "", ""}, {}}}));

    Write("install_run", "uninstaller",
          Cat({{0},
               LE32(-1),
               Package("Demo", {{"<p>\\Demo\\Uninstall.exe",
                                 '1',
                                 {"?Desk", "Demo (remove)", "Demo", "Demo", "x", "0"},
                                 uninstaller},
                                {"<u>\\x.txt", '3', {"", "", "", "", "", "1"}, readme}})}));
    Write("install_run", "empty_title_unc",
          Cat({{0x20},
               LE32(-1),
               Package("", {{"\\a.txt", '2', {"", "", "", "", "", "1ask"}, readme}})}));

    // Target paths as packages hold them, and ones that try to climb out.
    const char* paths[] = {"<p>\\Demo\\demo.exe",
                           "  <W>\\System\\x.dll\t",
                           "D:\\Data\\notes.txt",
                           "\\Data\\..\\notes.txt",
                           "<u>\\a/b\\..\\..\\..\\etc\\passwd",
                           "..\\..\\x",
                           "c:x"};
    for (size_t i = 0; i < std::size(paths); ++i)
        Write("extract_path", "path" + std::to_string(i),
              Bytes(paths[i], paths[i] + std::strlen(paths[i])));

    // Hand-made inputs the compressor never writes.
    Write("expand_block", "short_data", Cat({{0}, LE32(0), Hex("51 52 41 58 1A 4E 4F 4E")}));
    Write("expand_block", "no_magic", Cat({{0}, LE32(0), Bytes(40, 0x41)}));
    Write("expand_block", "custom_id",
          Cat({{1},
               LE32(0),
               Hex("51 52 41 58 1A 58 59 5A 02 00 00 00 00 00 00 00 00 00 00 00 00 41 42")}));
    Write("rle_decode", "vector", Cat({LE32(0), Hex("41 94 04 94 00 94 03 94")}));
    // The LZH vectors: 61, and ten spaces from the ring's fill.
    Write("lzh_decode", "vector_61", Cat({LE32(1), Hex("F6 80")}));
    Write("lzh_decode", "vector_spaces", Cat({LE32(10), Hex("93 00 00")}));
    // An LH5 stream that ends at once: zero bits decode on to the size.
    Write("lh5_decode", "zero_bits", Cat({LE32(300), Hex("00 01")}));
    return 0;
}
