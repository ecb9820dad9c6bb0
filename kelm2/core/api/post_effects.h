// A post effect, the records that are routed to it, and one run of all the effects.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/plugin_base.h"
#include "image/channels/counted_handle.h"

#include <cstddef>
#include <cstdint>

namespace TUtils {

class ProgressCallback;
class ThreadManager;
class TNRegionData;

/// Effect ids.
constexpr int kPostEffectDenoiser = 0;
constexpr int kPostEffectLensEffects = 1;
constexpr int kPostEffectSourceLayer = 2; ///< The frame buffer's own, "KELM2Composite".

/// Bits of `PostEffect::flags`. The others are the host's.
constexpr int kPostEffectRuns = 0x1;
constexpr int kPostEffectOutputHidden = 0x4;

/// The base of each effect's settings record.
class PostEffectParams {
public:
    virtual ~PostEffectParams() = default;

    /// The effect that the record belongs to.
    virtual int getEffectId() const = 0;
};

/// The base of a record of what an effect yields besides its channel.
class PostEffectResults {
public:
    virtual ~PostEffectResults() = default;

    virtual int getEffectId() const = 0;
};

/// The base of what an effect prepares for one run.
class PostEffectApplyParams {
public:
    virtual ~PostEffectApplyParams() = default;

    virtual int getEffectId() const = 0;
};

/// Carries the effects' preparations from the start of a run to its end.
class PostEffectsApplyData {
public:
    virtual ~PostEffectsApplyData() = default;

    /// Appends a record, which the handle shares or borrows.
    virtual void addParams(CountedHandle<PostEffectApplyParams> params) = 0;

    /// The first record of that effect, or null.
    virtual PostEffectApplyParams* findParams(int effectId) const = 0;

    virtual void clear() = 0;
};

/// One step of post-processing, which reads a channel of the image and writes another.
/// The settings may be read and written on any thread, also during `apply`.
class PostEffect : public PluginBase {
public:
    /// Writes channel `destinationChannel` of `image` from channel `sourceChannel`; both are
    /// indices. `threads` and `progress` may be null. `applyData` is the run's.
    virtual ErrorChain apply(TNRegionData& image, ThreadManager* threads,
                             ProgressCallback* progress, int sourceChannel, int destinationChannel,
                             PostEffectsApplyData* applyData) = 0;

    /// For the host to call and to give a meaning.
    virtual ErrorChain prepare() { return {}; }

    /// `kPostEffectRuns` and its kin. The answer may differ from run to run.
    virtual int flags() const = 0;

    virtual int id() const = 0;

    /// These are handed only records whose effect id is `id()`. `setParams` answers whether the
    /// effect took a change.
    virtual void getParams(PostEffectParams& params) const = 0;
    virtual bool setParams(const PostEffectParams& params) = 0;
    virtual void getResults(PostEffectResults& /*results*/) const {}

    virtual const char* name() const = 0;

    /// The alias of the channel that the effect writes. The answer may differ from run to run.
    virtual int channelId() const = 0;

    /// For the host to call and to give a meaning.
    virtual void hostHook() {}
};

/// One run of the effects on one image. The frame buffer asks for a run by sending the address of
/// such a record with `HostCommand::RunPostEffects`; a host that runs by itself makes its own.
///
/// A run, all on one thread and with the same record, is:
///  1. `TovanKELM2Core::beforePostEffects`;
///  2. the source-layer effect's `apply`, from the RGB channel into the channel that its
///     `channelId` names, if its `flags` now have `kPostEffectRuns`;
///  3. the host's effects, on that channel, or on RGB when the source-layer effect did not run;
///  4. `TovanKELM2Core::afterPostEffects`, also after an abort.
///
/// Runs must not overlap. In one that was asked for, the host must poll `progress`, must not add
/// channels, and must not wait for the GUI thread.
struct PostEffectsRun {
    /// In this mode the lens effects are told not to use hardware acceleration.
    static constexpr std::int32_t kModeWithoutHardware = 2;

    TNRegionData* image = nullptr;
    ThreadManager* threadManager = nullptr;
    ProgressCallback* progress = nullptr;
    std::int32_t mode = 0;
    std::int32_t hostField28 = 1;

    /// Where the host may leave an answer; may be null.
    std::int32_t* result = nullptr;

    std::int32_t hostField40 = 0;

    /// When it is null, `beforePostEffects` stores the frame buffer's own here.
    PostEffectsApplyData* applyData = nullptr;

    std::int32_t hostField56 = 1;
};

static_assert(offsetof(PostEffectsRun, mode) == 24 && offsetof(PostEffectsRun, applyData) == 48);

} // namespace TUtils
