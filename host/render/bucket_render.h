// A final render: bucket by bucket, and into the output file if there is one.
#pragma once

#include "host/render/render.h"

#include <mutex>
#include <vector>

namespace host {

class BucketRender final : public Render, private kelm::ResumeHandler {
public:
    using Render::Render;

private:
    kelm::ImageSetup describeImage() const override;
    kelm::ErrorChain openOutput() override;
    void work() override;

    void listBuckets();
    kelm::Rect takeBucket();
    void renderBucket(const kelm::Rect& rect, std::chrono::milliseconds leastTime);

    kelm::ErrorChain setCompletedBuckets(const kelm::Table<kelm::ResumedBucket>& buckets,
                                         bool hasRendererInfo) override;
    void setTileInfo(const kelm::TileInfo&) override {}
    kelm::ErrorChain loadResumingData(PStream& data) override;
    void onImageComplete() override { waiting.clear(); }
    bool wantsPixels() override { return false; }

    std::mutex lock;
    std::vector<kelm::Rect> waiting; ///< Guarded by `lock` while the workers run.
};

} // namespace host
