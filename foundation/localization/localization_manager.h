// The translation of texts that the user sees.
#pragma once

#include "foundation/error_chain.h"

#include <cstdint>
#include <memory>

/// Any thread may translate, but not while another adds or clears.
class LocalizationManager {
public:
    virtual ~LocalizationManager() = default;

    /// The translation, valid until `clear`, or `text` itself when there is none.
    /// A null and an empty `context` are the same.
    virtual const char* translate(const char* text, const char* context = nullptr) const = 0;

    virtual TUtils::ErrorChain loadTranslation(const char* source) = 0;

    /// A key that already has a translation keeps it.
    virtual void addTranslationByKey(std::uint64_t key, const char* translation) = 0;
    virtual void addTranslation(const char* text, const char* context, const char* translation) = 0;

    virtual void clear() = 0;
};

/// An empty `DefaultLocalizationManager`; null when memory has run out.
std::unique_ptr<LocalizationManager> newDefaultLocalizationManager();
