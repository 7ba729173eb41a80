/*
 * Redraws a 40-column bar in place on stderr with a carriage return when an in-range percent
 * differs from the last one; the destructor ends the line only if a bar was drawn.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>

ProgressBar::ProgressBar(std::string label, int64_t totalBytes) : label_(std::move(label)) {
    enabled_ = totalBytes >= (1 << 20) && isatty(STDERR_FILENO);
}

ProgressBar::~ProgressBar() {
    if (enabled_ && last_ >= 0) std::fputc('\n', stderr);
}

void ProgressBar::Update(int32_t percent) {
    if (!enabled_ || percent == last_ || percent < 0 || percent > 100) return;
    last_ = percent;
    // For 37 percent, filled is 1480 / 100 = 14 columns.
    const int filled = percent * 40 / 100;
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled,
                 "########################################", 40 - filled, "", percent);
    std::fflush(stderr);
}
