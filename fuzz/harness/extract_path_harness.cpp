// Harness of `mksetup extract`'s path mapping: whatever a package's target
// path holds, the components it maps to must keep the written file inside
// the extraction folder once joined with '/'.
#include <string>

#include "fuzz/harness/harness.h"
#include "tools/extract_path.h"

void FuzzExtractPath(const uint8_t* data, size_t size) {
    const std::string target(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto parts = ExtractPath(target, why);
    if (!parts) {
        if (why.empty()) throw HarnessFailure("extract_path: refused without a reason");
        return;
    }
    if (parts->empty()) throw HarnessFailure("extract_path: accepted a path with no file");
    for (const std::string& c : *parts) {
        // An empty, "." or ".." component, or one holding a separator or a
        // NUL (which would cut the path short), could climb out or land on
        // the folder itself.
        if (c.empty() || c == "." || c == ".." ||
            c.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            throw HarnessFailure("extract_path: unsafe component \"" + c + "\" from \"" + target +
                                 "\"");
    }
}
