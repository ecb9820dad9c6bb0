// What the effects have prepared for a run, when the host brings no store of its own.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/core/api/post_effects.h"

namespace kelm {

/// Belongs to the thread of the run.
class KELM2PostEffectsApplyData final : public TUtils::PostEffectsApplyData {
public:
    void addParams(TUtils::CountedHandle<TUtils::PostEffectApplyParams> params) override
    {
        if (params)
            records.append(std::move(params));
    }

    TUtils::PostEffectApplyParams* findParams(int effectId) const override
    {
        for (const auto& record : records) {
            if (record->getEffectId() == effectId)
                return record.get();
        }
        return nullptr;
    }

    void clear() override { records.clear(); }

private:
    Table<TUtils::CountedHandle<TUtils::PostEffectApplyParams>> records;
};

} // namespace kelm
