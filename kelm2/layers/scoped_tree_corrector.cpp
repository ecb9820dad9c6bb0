/*
 * Decides whether a channel is corrected at all and by how much of the layer tree, then builds
 * that corrector on the first call.
 */
#include "kelm2/layers/scoped_tree_corrector.h"

#include "foundation/environment.h"
#include "image/channels/channel.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {
namespace {

bool isExempt(const TUtils::Channel& channel)
{
    // Read once per process, so a later change of the variable has no effect.
    static const bool correctAll = TUtils::readEnvInteger("TOVAN_KELM_COLOR_CORRECT_ALL") != 0;
    return channel.hasFlag(TUtils::kChannelNotColorCorrected) && !correctAll;
}

} // namespace

LayerTreeColCorr* ScopedTreeCorrector::getChannelCorrector(const TUtils::Channel* channel,
                                                           CorrectorScope scope)
{
    if (channel && isExempt(*channel))
        return nullptr;

    if (scope == CorrectorScope::ByChannel) {
        const bool isRgb = channel && channel->alias == TUtils::kAliasRgb;
        scope = isRgb ? CorrectorScope::WholeTree : CorrectorScope::DisplayOnly;
    }

    // A flag of its own, because a null corrector is also a valid answer and must not be asked for
    // again.
    if (!built) {
        corrector = manager.createTreeCorrector(image, scope);
        built = true;
    }
    return corrector.get();
}

} // namespace kelm
