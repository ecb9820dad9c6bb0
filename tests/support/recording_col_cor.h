// A colour corrector that scales pixels and remembers how it was called.
#pragma once

#include "image/col_cor.h"

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kelm::test {

/// Read the records once the series has ended.
class RecordingColCor : public ColCor {
public:
    struct Begin {
        int mode;
        bool severalThreads;
        int colorSpace;

        bool operator==(const Begin&) const = default;
    };

    struct Run {
        int count;
        int x;
        int y;
        int mode;
        float firstAlpha; ///< -1 without an alpha run.

        bool operator==(const Run&) const = default;
    };

    explicit RecordingColCor(float scale = 2.0f) : factor(scale) {}

    int apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
              int mode) override
    {
        for (int i = 0; i < count; ++i)
            pixels[i] *= factor;

        const std::scoped_lock guard(lock);
        runs.push_back({count, x, y, mode, alpha ? alpha->r : -1.0f});
        threads.insert(std::this_thread::get_id());
        return 0;
    }

    void begin(int mode, bool severalThreads, int colorSpace) override
    {
        begins.push_back({mode, severalThreads, colorSpace});
    }

    void end(int mode) override { ends.push_back(mode); }

    std::vector<Begin> begins;
    std::vector<Run> runs;
    std::vector<int> ends;
    std::set<std::thread::id> threads;

private:
    const float factor;
    std::mutex lock;
};

} // namespace kelm::test
