/*
 * Checks how a PluginBase finds interfaces by id and what it reports on destruction. Ability
 * answers with a fixed id and an owner chosen by the test, and Owner records each report, so both
 * the order and the receiver can be compared.
 */
#include "foundation/plugin_base.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

struct Owner : PluginBase {
    void onInterfaceNotify(PluginInterface* reported) override { reports.push_back(reported); }

    std::vector<PluginInterface*> reports;
};

struct Ability : PluginInterface {
    explicit Ability(PluginBase* owner = nullptr) : owner(owner) {}

    InterfaceID getInterfaceID() override { return kColorMappingChannelSettingsInterfaceID; }
    PluginBase* getPlugin() override { return owner; }

    // May be null, in which case there is nobody to report to.
    PluginBase* owner;
};

TEST(PluginBase, FindsTheNewestInterfaceOfAnId)
{
    Ability older;
    Ability newer;
    PluginBase object;
    object.addInterface(&older, false);
    object.addInterface(&newer, false);

    EXPECT_EQ(object.getInterface(kPixelBufferInterfaceID), nullptr);
    // Both abilities share one id, so the later one hides the earlier until it is removed.
    EXPECT_EQ(object.getInterface(kColorMappingChannelSettingsInterfaceID), &newer);
    EXPECT_TRUE(object.removeInterface(&newer));
    EXPECT_FALSE(object.removeInterface(&newer));
    EXPECT_EQ(object.getInterface(kColorMappingChannelSettingsInterfaceID), &older);
}

TEST(PluginBase, ReportsOwnedInterfacesOldestFirstWhenItDies)
{
    Owner owner;
    Ability first(&owner);
    Ability borrowed(&owner);
    Ability removed(&owner);
    Ability last(&owner);
    Ability ownerless;
    {
        PluginBase object;
        // Just first and last are reported: borrowed is added with false, removed is taken out
        // beforehand, and ownerless has no plugin. The report goes to the ability's own plugin,
        // not to the dying object.
        for (Ability* ability : {&first, &borrowed, &removed, &ownerless, &last})
            object.addInterface(ability, ability != &borrowed);
        object.removeInterface(&removed);
    }
    EXPECT_THAT(owner.reports, testing::ElementsAre(&first, &last));
}

} // namespace
