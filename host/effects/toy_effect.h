// What the host's two post effects have in common.
#pragma once

#include "foundation/progress_callback.h"
#include "image/region_data.h"
#include "kelm2/core/api/post_effects.h"

#include <mutex>

namespace host {

/// The pixels of one `apply`: two colour channels of one size.
struct EffectJob {
    // Both buffers belong to the image given to `apply`, so a job must not outlive that call.
    const TUtils::ChunkedBuffer& source;
    TUtils::ChunkedBuffer& destination;
    int width;
    int height;
    TUtils::ThreadManager& pool;
    // May be null; the job then counts as not aborted.
    TUtils::ProgressCallback* progress;

    const TUtils::Color* sourceRow(int y) const
    {
        // The row number is widened before the multiplication, as the product can exceed an int:
        // 50000 rows of 50000 pixels make 2.5 billion.
        return source.element<TUtils::Color>(std::int64_t{y} * width);
    }

    TUtils::Color* destinationRow(int y) const
    {
        return destination.element<TUtils::Color>(std::int64_t{y} * width);
    }

    bool isAborted() const { return progress && progress->checkAbort(); }
};

/// Keeps the record `Settings`, which the frame buffer reads and writes from any thread.
template <typename Settings>
class ToyEffect : public TUtils::PostEffect {
public:
    TUtils::ErrorChain apply(TUtils::TNRegionData& image, TUtils::ThreadManager* threads,
                             TUtils::ProgressCallback* progress, int sourceChannel,
                             int destinationChannel, TUtils::PostEffectsApplyData*) final
    {
        // Either lookup can give null, which ends in an error instead of a call to `filter`.
        const TUtils::ChunkedBuffer* source = image.getColorBuffer(sourceChannel);
        TUtils::ChunkedBuffer* destination = image.getColorBuffer(destinationChannel);
        if (!source || !destination || !threads)
            return TUtils::makeError("host::ToyEffect::apply", -1, "%s lacks a channel", name());

        // The settings are copied once for the whole run. A `setParams` during it waits for no
        // filtering and takes effect at the next `apply`.
        filter({*source, *destination, image.getWidth(), image.getHeight(), *threads, progress},
               getSettings());
        return {};
    }

    // Asks a fresh record, so it needs no lock.
    int id() const final { return Settings().getEffectId(); }

    void getParams(TUtils::PostEffectParams& params) const final
    {
        // The cast is unchecked: the caller must pass a `Settings` record, here and in
        // `setParams`.
        static_cast<Settings&>(params) = getSettings();
    }

    bool setParams(const TUtils::PostEffectParams& params) final
    {
        const std::scoped_lock guard(lock);
        settings = static_cast<const Settings&>(params);
        return true;
    }

protected:
    // Called without the lock held, so an override may call `getSettings` itself.
    virtual void filter(const EffectJob& job, const Settings& settings) = 0;

    Settings getSettings() const
    {
        const std::scoped_lock guard(lock);
        return settings;
    }

private:
    // Guards `settings`; mutable so that the const `getSettings` can take it.
    mutable std::mutex lock;
    Settings settings;
};

} // namespace host
