// squeeze: compress, expand, test and describe compressed blocks from the shell.
//
//   squeeze compress [--method NON|RLE|LZH|LH5] [--key N] [--lock MODE] INPUT OUTPUT
//   squeeze expand   [--key N] INPUT OUTPUT
//   squeeze test     [--key N] INPUT
//   squeeze info     INPUT
//
// Exit status 0 on success; otherwise the component's message on stderr and
// status 1. An output is written under a temporary name and renamed only once
// it is complete and verified, so a failed run never leaves a file that looks
// good.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/file_stream.h"
#include "tools/null_stream.h"
#include "squeezer/compress_block.h"
#include "squeezer/squeezer.h"
#include "tools/progress_bar.h"

namespace {

// An output file written under a temporary name in the same folder and moved
// into place by Commit(); dropped on any failure.
class PendingOutput {
public:
    // The temporary sits beside the target, so out.bin is written as out.bin.squeeze-part, and it
    // is opened at construction.
    explicit PendingOutput(std::string path)
        : path_(std::move(path)), temp_(path_ + ".squeeze-part") {
        stream_.emplace(temp_, fmCreate);
    }
    // Without Commit, the stream is closed before the temporary is removed; the error_code
    // overload keeps a failed removal from throwing out of a destructor.
    ~PendingOutput() {
        if (!committed_) {
            stream_.reset();
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
        }
    }
    TStream& Stream() { return *stream_; }
    // The file is closed before the rename, and committed_ is set only after it, so if the rename
    // throws, the destructor still removes the temporary.
    void Commit() {
        stream_.reset();
        std::filesystem::rename(temp_, path_);
        committed_ = true;
    }

private:
    std::string path_, temp_;
    std::optional<TFileStream> stream_;
    bool committed_ = false;
};

int32_t ParseKey(const std::string& text) {
    // Decimal or 0x-hex, signed or unsigned 32-bit.
    size_t used = 0;
    // Base 0 also reads a leading 0 as octal, so 010 is eight; stoll's own invalid_argument or
    // out_of_range reach main as a plain error, not a usage error.
    const long long v = std::stoll(text, &used, 0);
    // used must cover the whole text, so trailing characters are refused.
    if (used != text.size() || v < INT32_MIN || v > UINT32_MAX)
        throw CLI::ValidationError("--key", "not a 32-bit number: " + text);
    // Values above INT32_MAX wrap through uint32_t, so 0xFFFFFFFF gives the same key as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Only an exact, case-sensitive name matches, and its index in kMethodIDs becomes the method byte;
// the kCustom slot can never be chosen.
uint8_t ParseMethod(const std::string& id) {
    for (size_t i = 0; i < block::kMethodIDs.size(); ++i)
        if (i != block::kCustom && id == block::kMethodIDs[i]) return static_cast<uint8_t>(i);
    throw CLI::ValidationError("--method", "unknown method " + id + " (NON, RLE, LZH or LH5)");
}

void Attach(TSqueezer& sq, ProgressBar& bar) {
    // The lambda holds bar by reference, so bar must outlive every call that reports progress.
    sq.OnShowProgress = [&bar](int32_t& percent) { bar.Update(percent); };
}

int Compress(const std::string& in, const std::string& out, const std::string& method,
             const std::string& key, int32_t lock) {
    TSqueezer sq(nullptr);
    if (!key.empty()) sq.Key = ParseKey(key);
    // The input is opened before the output, so a missing input fails before any temporary file
    // exists.
    TFileStream source(in, fmOpenRead | fmShareDenyWrite);
    const int64_t size = source.Size();
    PendingOutput output(out);
    ProgressBar bar("compress", size);
    Attach(sq, bar);
    const TCompressResult r = CompressBlock(sq, output.Stream(), source, size, ParseMethod(method), lock);
    // Commit runs only if CompressBlock returns; a throw leaves the temporary to PendingOutput's
    // destructor.
    output.Commit();
    // The method printed is the one the block actually got, which can be NON rather than the one
    // asked for.
    if (r.BlockSize == 0)
        std::printf("%s: empty input, empty block\n", out.c_str());
    else
        std::printf("%s: %lld -> %lld bytes, method %s\n", out.c_str(), static_cast<long long>(size),
                    static_cast<long long>(r.BlockSize),
                    std::string(block::kMethodIDs[r.MethodIndex]).c_str());
    return 0;
}

int Expand(const std::string& in, const std::string* out, const std::string& key) {
    TSqueezer sq(nullptr);
    if (!key.empty()) sq.Key = ParseKey(key);
    TFileStream source(in, fmOpenRead | fmShareDenyWrite);
    // A null out means the test subcommand; only the label differs, and the bar still needs 1 MiB
    // or more and a terminal.
    ProgressBar bar(out ? "expand" : "test", source.Size());
    Attach(sq, bar);
    if (out) {
        PendingOutput output(*out);
        sq.ExpandBlock(output.Stream(), source);
        output.Commit();
    } else {
        // OK is printed only if ExpandBlock returns without throwing.
        TNullStream nowhere;
        sq.ExpandBlock(nowhere, source);
        std::printf("%s: OK\n", in.c_str());
    }
    return 0;
}

int Info(const std::string& in) {
    TFileStream source(in, fmOpenRead | fmShareDenyWrite);
    const int64_t size = source.Size();
    uint8_t h[block::kHeaderSize];
    // The file must hold the header plus at least one coded byte and begin with the magic, and
    // Read runs only once the size test passes; anything else is reported, with status 0, as
    // stored data.
    if (size < block::kHeaderSize + 1 || source.Read(h, block::kHeaderSize) != block::kHeaderSize ||
        !std::equal(block::kMagic.begin(), block::kMagic.end(), h)) {
        std::printf("%s: no compressed header (%lld bytes, expanded as stored data)\n", in.c_str(),
                    static_cast<long long>(size));
        return 0;
    }
    std::string id(reinterpret_cast<const char*>(h + block::kOffMethodID), 3);
    // Non-printable bytes of the method ID print as '?', so a damaged header cannot send control
    // characters to the terminal.
    for (char& c : id)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    std::printf("method:        %s\n", id.c_str());
    std::printf("expanded size: %d\n", block::GetLE32(h + block::kOffExpandedSize));
    std::printf("coded size:    %lld\n", static_cast<long long>(size - block::kHeaderSize));
    std::printf("archive type:  %u\n", h[block::kOffArchiveType]);
    std::printf("checksum:      0x%08X\n", static_cast<uint32_t>(block::GetLE32(h + block::kOffChecksum)));
    std::printf("lock mode:     %d\n", block::GetLE32(h + block::kOffLockMode));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Compress, expand, test and describe compressed blocks"};
    // Exactly one subcommand is allowed, which lets all of them share one set of option variables.
    app.require_subcommand(1);
    std::string input, output, method = "LH5", key;
    int32_t lock = 0;

    auto* compress = app.add_subcommand("compress", "write INPUT as one compressed block");
    compress->add_option("--method", method, "NON, RLE, LZH or LH5")->capture_default_str();
    compress->add_option("--key", key, "key (decimal or 0x-hex); applied for lock mode 2");
    compress->add_option("--lock", lock, "lock mode: 0 none, 1 key required, 2 key and scrambled")
        ->capture_default_str();
    compress->add_option("INPUT", input)->required();
    compress->add_option("OUTPUT", output)->required();

    auto* expand = app.add_subcommand("expand", "expand and verify a block into OUTPUT");
    expand->add_option("--key", key, "key for locked blocks");
    expand->add_option("INPUT", input)->required();
    expand->add_option("OUTPUT", output)->required();

    auto* test = app.add_subcommand("test", "expand a block to nowhere and verify it");
    test->add_option("--key", key, "key for locked blocks");
    test->add_option("INPUT", input)->required();

    auto* info = app.add_subcommand("info", "show a block's header");
    info->add_option("INPUT", input)->required();

    // On a usage error or --help, CLI11_PARSE returns from main itself.
    CLI11_PARSE(app, argc, argv);
    try {
        if (compress->parsed()) return Compress(input, output, method, key, lock);
        if (expand->parsed()) return Expand(input, &output, key);
        if (test->parsed()) return Expand(input, nullptr, key);
        // With one subcommand required, reaching here means info.
        return Info(input);
    } catch (const CLI::Error& e) {
        // CLI::Error derives from std::exception, so it must be caught first; it carries the
        // ValidationError from ParseKey and ParseMethod.
        return app.exit(e);
    } catch (const Exception& e) {
        std::fprintf(stderr, "squeeze: %s\n", e.Message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "squeeze: %s\n", e.what());
    }
    return 1;
}
