// A one-line progress bar on stderr for long runs, shown only when stderr is
// a terminal, so that scripts and logs never see it.
#pragma once

#include <cstdint>
#include <string>

class ProgressBar {
public:
    // `label` precedes the bar; `totalBytes` decides whether the run is long
    // enough to be worth a bar (1 MiB or more).
    ProgressBar(std::string label, int64_t totalBytes);
    ~ProgressBar();
    void Update(int32_t percent);

private:
    std::string label_;
    bool enabled_ = false;
    int32_t last_ = -1;
};
