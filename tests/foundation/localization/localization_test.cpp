/*
 * Checks a translation table whose key is a hash of the text followed by its context. A lookup
 * without an entry returns the caller's own pointer, which is why some checks compare addresses
 * and others compare text.
 */
#include "foundation/localization/default_localization_manager.h"

#include <gtest/gtest.h>

namespace kelm::test {
namespace {

TEST(Localization, TranslatesByTextAndContextUntilCleared)
{
    const auto table = newDefaultLocalizationManager();
    const char* text = "Open";
    EXPECT_EQ(table->translate(text), text);

    table->addTranslation("Open", nullptr, "打开");
    table->addTranslation("Open", "state", "开");
    // An empty context finds the entry added with a null one.
    EXPECT_STREQ(table->translate(text, ""), "打开");
    EXPECT_STREQ(table->translate(text, "state"), "开");
    EXPECT_EQ(table->translate(text, "other"), text);

    table->clear();
    EXPECT_EQ(table->translate(text), text);
}

TEST(Localization, KeyIsTheHashOfTextAndContextRunTogether)
{
    DefaultLocalizationManager table;
    table.addTranslationByKey(0x24a5b3a074e7f369, "first"); // FarmHash of "abc".
    // "a" with "bc" hashes as "abc", the key that is already taken, and the earlier entry stays.
    table.addTranslation("a", "bc", "second");
    EXPECT_STREQ(table.translate("a", "bc"), "first");
    EXPECT_STREQ(table.translate("ab", "c"), "first");

    // A null translation is an entry too: the lookup gives null, not the text.
    table.addTranslation("hidden", nullptr, nullptr);
    EXPECT_EQ(table.translate("hidden"), nullptr);
}

} // namespace
} // namespace kelm::test
