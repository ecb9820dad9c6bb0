// The localisation table that the core makes for itself.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/localization/localization_manager.h"

/// Starts empty, and so shows every text unchanged until translations are added.
class DefaultLocalizationManager final : public LocalizationManager {
public:
    /// The hash of `text` directly followed by `context`: "ab" with "c" is "a" with "bc".
    static std::uint64_t makeKey(const char* text, const char* context);

    /// A translation that was added as null gives null.
    const char* translate(const char* text, const char* context = nullptr) const override;

    /// Always fails: this table knows no file format.
    TUtils::ErrorChain loadTranslation(const char* source) override;

    void addTranslationByKey(std::uint64_t key, const char* translation) override;
    void addTranslation(const char* text, const char* context, const char* translation) override;
    void clear() override;

private:
    TUtils::UInt64StringMap translations{10, 0.8f, 0.25f};
};
