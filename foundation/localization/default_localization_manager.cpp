#include "foundation/localization/default_localization_manager.h"

#include "foundation/hash.h"

#include <new>
#include <string>

std::unique_ptr<LocalizationManager> newDefaultLocalizationManager()
{
    return std::unique_ptr<LocalizationManager>(new (std::nothrow) DefaultLocalizationManager);
}

std::uint64_t DefaultLocalizationManager::makeKey(const char* text, const char* context)
{
    const std::string joined = std::string(text ? text : "") + (context ? context : "");
    return TUtils::hash64(joined.data(), joined.size());
}

const char* DefaultLocalizationManager::translate(const char* text, const char* context) const
{
    if (translations.empty())
        return text;

    const TUtils::CharString* translation = translations.find(makeKey(text, context));
    return translation ? translation->ptrOrNull() : text;
}

TUtils::ErrorChain DefaultLocalizationManager::loadTranslation(const char*)
{
    return TUtils::makeError("DefaultLocalizationManager::loadTranslation", -1, "Not implemented");
}

void DefaultLocalizationManager::addTranslationByKey(std::uint64_t key, const char* translation)
{
    translations.insert(key, translation);
}

void DefaultLocalizationManager::addTranslation(const char* text, const char* context,
                                                const char* translation)
{
    addTranslationByKey(makeKey(text, context), translation);
}

void DefaultLocalizationManager::clear()
{
    translations.clear();
}
