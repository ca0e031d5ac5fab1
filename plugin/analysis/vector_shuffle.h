// Two vectors shuffled into one by a vector of lane indices (0 to 2N - 1: a's lanes, then b's), as
// GCC's __builtin_shuffle does. GCC compiles the plug-in and keeps its builtin; clang, which the
// fuzz harnesses are built with and which has no such builtin for a mask held in a variable, picks
// the lanes one by one (the same result, more slowly).
#pragma once

#if defined(__clang__)
#define VECTOR_SHUFFLE(a, b, mask)                                                             \
    __extension__({                                                                            \
        const auto shuffleA_ = (a);                                                            \
        const auto shuffleB_ = (b);                                                            \
        const auto shuffleMask_ = (mask);                                                      \
        auto shuffled_ = shuffleA_;                                                            \
        constexpr int shuffleLanes_ = sizeof shuffleA_ / sizeof shuffleA_[0];                  \
        for (int lane_ = 0; lane_ < shuffleLanes_; ++lane_) {                                  \
            const int from_ = static_cast<int>(shuffleMask_[lane_]) & (2 * shuffleLanes_ - 1); \
            shuffled_[lane_] =                                                                 \
                from_ < shuffleLanes_ ? shuffleA_[from_] : shuffleB_[from_ - shuffleLanes_];   \
        }                                                                                      \
        shuffled_;                                                                             \
    })
#else
#define VECTOR_SHUFFLE(a, b, mask) __builtin_shuffle(a, b, mask)
#endif
