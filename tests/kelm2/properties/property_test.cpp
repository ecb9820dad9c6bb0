/*
 * Checks what happens when a property changes: who is asked, what is stored, who is told and in
 * which order. Most tests build properties on the fixture's owner, empty the log with takeLog() so
 * that the entries for adding them are gone, act, and compare the log with the expected sequence.
 * The last two tests bring in a second thread, to show that hooks run without a lock and that
 * readers never see a value half written.
 */
#include "kelm2/properties/property.h"

#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/properties/recording_owner.h"

#include <atomic>
#include <climits>
#include <thread>

namespace kelm::test {
namespace {

using TUtils::Color;

/// Refuses negative integers, rounds the others down to tens, and logs what the hooks see.
class ValidatingOwner : public PlainOwner {
public:
    ValidatingOwner(PropertyOwnerManager& manager, Log& log) : PlainOwner(manager), log(log) {}

    // The candidate comes by reference, so the validator can replace it as well as refuse it: 27
    // becomes 27 - 7 = 20. The entry is logged first and shows the state before the change.
    bool validateInt(PropertyInt&, int& candidate) override
    {
        log.push_back("validate " + state());
        candidate -= candidate % 10;
        return candidate >= 0;
    }

    bool validateCurve(PropertyCurve&, MultiCurveBezier&) override { return false; }
    void onPropertyChanged(Property*) override { log.push_back("owner " + state()); }

    int bound = 0;
    // Declared after bound because members are initialised in that order: addInt writes the
    // default 10 into bound, and a later initialiser would put it back to 0.
    PropertyInt* const size = addInt({"size"}, 10, &bound);

private:
    // Value first, bound variable second, so each entry tells whether both were already stored
    // when the hook ran.
    std::string state() const
    {
        return std::to_string(size->getValue()) + " " + std::to_string(bound);
    }

    Log& log;
};

MultiCurveBezier editedCurves()
{
    MultiCurveBezier curves;
    curves.getCurve(MultiCurveBezier::kRed)->movePoint(1, 1, 0.5f);
    return curves;
}

TEST_F(PropertyTest, ChangeRunsValidatorStoreOwnerAndBothObserverPasses)
{
    ValidatingOwner validating(manager, log);
    const RecordingObserver second(manager, log, "second: ");
    takeLog();

    validating.size->setValue(27);
    // The validator still sees 10 in both places and the owner already sees 20. The first pass
    // reaches both observers before the late pass begins.
    EXPECT_EQ(takeLog(), (Log{"validate 10 10", "owner 20 20", "first size", "second: first size",
                              "late size", "second: late size"}));
}

TEST_F(PropertyTest, RefusedChangeLeavesNoTrace)
{
    ValidatingOwner validating(manager, log);
    PropertyCurve* curve = validating.addCurve({"curve"});
    takeLog();

    validating.size->setValue(-30);
    curve->setValue(editedCurves());
    EXPECT_EQ(takeLog(), Log{"validate 10 10"});
    EXPECT_EQ(validating.size->getValue(), 10);
    EXPECT_EQ(validating.bound, 10);
    EXPECT_EQ(curve->getValue().getModifiedChannelsMask(), 0u);

    // The false skips the validator, which refuses every curve, as well as the announcement: the
    // value is stored and the log stays empty.
    curve->setValue(editedCurves(), false);
    EXPECT_EQ(curve->getValue().getModifiedChannelsMask(), 2u);
    EXPECT_EQ(takeLog(), Log{});
}

TEST_F(PropertyTest, EqualValueIsAnnouncedAgainUnlessItIsText)
{
    PropertyInt* command = owner.addCommand({"run", "Run"});
    PropertyString* text = owner.addString({"text"}, SK_TEXT, "same");
    EXPECT_EQ(takeLog(), (Log{"added run", "added text"}));

    command->trigger();
    EXPECT_EQ(takeLog(), changeOf("run"));

    // Setting an equal text is silent, whereas forceValue and resetToDefault announce it all the
    // same.
    text->setValue("same");
    EXPECT_EQ(takeLog(), Log{});
    text->forceValue("same");
    EXPECT_EQ(takeLog(), changeOf("text"));
    text->resetToDefault();
    EXPECT_EQ(takeLog(), changeOf("text"));
}

TEST_F(PropertyTest, BoundVariablesFollowFromTheDefaultOn)
{
    std::int32_t hostSwitch = -1;
    std::atomic<float> shared = 0;
    CharString path;
    Color tint{};

    PropertyBool* on = owner.addBool({"on"}, true, &hostSwitch);
    // The default 2 already lies outside the range 0 to 1 and still reaches the variable. Values
    // set in code differ here from those read from JSON, which are held to the range.
    PropertyFloat* gain = owner.addFloat({"gain"}, 2, &shared, {0, 1});
    owner.addString({"path"}, SK_OPEN_FILE, "a.cube", &path);
    owner.addColor({"tint"}, {1, 2, 3}, &tint);
    EXPECT_EQ(hostSwitch, 1);
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(path, "a.cube");
    EXPECT_EQ(tint, Color(1, 2, 3));

    on->setValue(false);
    gain->setValue(7);
    EXPECT_EQ(hostSwitch, 0);
    EXPECT_EQ(shared, 7) << "ranges never clamp";
}

TEST_F(PropertyTest, OnlyTheProgramsOwnTextsAreTranslated)
{
    localization->addTranslation("Key", nullptr, "Taste");
    localization->addTranslation("Key", "light", "Führung");

    // Literals are looked up, with inContext choosing between translations of the same key. A
    // verbatim text or a CharString is shown as it is.
    const Property* plain = owner.addRollout({"a", "Key", inContext("Key", "light")});
    const Property* kept = owner.addRollout({"b", verbatim("Key"), CharString("Key")});
    const PropertyInt* choice =
        owner.addEnum({"c"}, 0, nullptr, {{0, "Key"}, {1, verbatim("Key")}});

    EXPECT_EQ(plain->getLabel(), "Taste");
    EXPECT_EQ(plain->getDescription(), "Führung");
    EXPECT_EQ(kept->getLabel(), "Key");
    EXPECT_EQ(kept->getDescription(), "Key");
    EXPECT_EQ(choice->getEnumItems().at(0).label, "Taste");
    EXPECT_EQ(choice->getEnumItems().at(1).label, "Key");
}

TEST_F(PropertyTest, ItemsAndGradientsRefreshEditorsWithoutAChange)
{
    PropertyInt* mode = owner.addInt({"mode"}, 3, nullptr, {0, 5});
    PropertyFloat* hue = owner.addFloat({"hue"}, 0);
    takeLog();

    // The items do not offer 3, yet the value stays. The range 0 to 5 given above gives way to
    // that of the whole int.
    mode->setEnumItems({{1, "One"}});
    hue->setGradientColors({{1, 0, 0}, {0, 0, 1}});

    EXPECT_EQ(takeLog(), (Log{"refresh mode", "refresh hue"}));
    EXPECT_EQ(mode->getValue(), 3);
    EXPECT_EQ(mode->getSliderRange(), (PropertyRange<int>{INT_MIN, INT_MAX}));
    EXPECT_EQ(mode->getSpinBoxRange(), (PropertyRange<int>{INT_MIN, INT_MAX}));
    EXPECT_EQ(hue->getGradientColors().at(1), Color(0, 0, 1));
}

TEST_F(PropertyTest, ResetSparesKeptPropertiesAndAnnouncesOnce)
{
    PropertyInt* plain = owner.addInt({"plain"}, 1);
    PropertyInt* kept = owner.addInt({"kept", PROPERTY_KEEP_ON_RESET}, 1);
    PropertyInt* hidden = owner.addInt({"hidden", PROPERTY_HIDDEN}, 1);
    PropertyCurve* curve = owner.addCurve({"curve"});
    PropertyImage* image = owner.addImage({"image"});
    for (PropertyInt* property : {plain, kept, hidden})
        property->setValue(5);
    curve->setValue(editedCurves());
    image->setValue({1, 1, 8, 8, {Color(1)}});
    // Makes sure there are pixels to lose, or the check after the reset would prove nothing.
    ASSERT_TRUE(image->getValue().hasPixels());
    takeLog();

    // The argument names flags to spare in addition to PROPERTY_KEEP_ON_RESET, which is spared
    // without being asked for. One change for null stands for all the properties that were reset.
    owner.resetAllProperties(PROPERTY_HIDDEN);
    EXPECT_EQ(takeLog(), changeOf("null"));
    EXPECT_EQ(plain->getValue(), 1);
    EXPECT_EQ(kept->getValue(), 5);
    EXPECT_EQ(hidden->getValue(), 5);
    EXPECT_EQ(curve->getValue().getModifiedChannelsMask(), 0u);
    EXPECT_FALSE(image->getValue().hasPixels());
}

TEST_F(PropertyTest, OnlyTheOutermostHoldAnnounces)
{
    PropertyBool* on = owner.addBool({"on"}, false);
    takeLog();
    {
        // The reset inside must not announce on its own. The single entry comes when this hold is
        // destroyed at the closing brace, even though the value is back at false.
        const PropertyNotifyHold hold(owner);
        on->setValue(true);
        owner.resetAllProperties();
        EXPECT_EQ(takeLog(), Log{});
    }
    EXPECT_EQ(takeLog(), changeOf("null"));
}

TEST_F(PropertyTest, DeletingAllAnnouncesEachPropertyWhileItLives)
{
    owner.addBool({"a"}, false);
    owner.addRollout({"b"});
    takeLog();

    owner.deleteAllProperties();
    // The observer reads each name while it logs the removal, so the properties must still exist
    // at that point.
    EXPECT_EQ(takeLog(), (Log{"all deleted", "removed a", "removed b"}));
    EXPECT_EQ(owner.getPropertyCount(), 0);
}

TEST_F(PropertyTest, FindsTheFirstPropertyOfAName)
{
    const Property* nameless = owner.addRollout({nullptr});
    const Property* first = owner.addInt({"twin"}, 0);
    owner.addBool({"twin"}, false);

    EXPECT_EQ(owner.findProperty("twin"), first);
    // The type is compared after the name has picked the int, so the bool of the same name further
    // on is not found.
    EXPECT_EQ(owner.findProperty<PropertyBool>("twin"), nullptr);
    EXPECT_EQ(owner.findProperty("Twin"), nullptr);
    EXPECT_EQ(owner.findProperty(""), nullptr);
    EXPECT_EQ(owner.findProperty(nullptr), nameless);
}

/// Its hook waits for another thread to read the property.
class HandingOverOwner : public PlainOwner {
public:
    using PlainOwner::PlainOwner;

    void onPropertyChanged(Property* property) override
    {
        // Joining at once makes the hook wait for the reader, so a lock held around the hook that
        // getValue also needs would hang the test. It also makes seen ready to read without a
        // race.
        std::jthread([&] { seen = property->as<PropertyInt>()->getValue(); }).join();
    }

    int seen = 0;
};

TEST_F(PropertyTest, NoLockIsHeldWhileNotifying)
{
    HandingOverOwner handing(manager);
    handing.addInt({"number"}, 0)->setValue(4);
    EXPECT_EQ(handing.seen, 4);
}

TEST_F(PropertyTest, ReadersSeeWholeValuesWhileAnotherThreadWrites)
{
    // The log is a plain vector without a lock, and the writer's endless changes would fill it
    // from another thread.
    observer.detach();
    PlainOwner shared(manager);
    CharString bound;
    PropertyString* text = shared.addString({"text"}, SK_TEXT, "aaaa", &bound);
    PropertyInt* choice = shared.addEnum({"choice"}, 0, nullptr, {{0, "aaaa"}});
    PropertyCurve* curve = shared.addCurve({"curve"});

    // Declared last so that it is destroyed first: its destructor requests the stop and joins,
    // also when an ASSERT returns early, before the properties and bound go away.
    const std::jthread writer([&](const std::stop_token& stop) {
        const MultiCurveBezier edited = editedCurves();
        for (bool odd = false; !stop.stop_requested(); odd = !odd) {
            // The two texts differ in every character, so a mixture of them would match neither.
            text->setValue(odd ? "aaaa" : "bbbb");
            choice->setEnumItems({{0, odd ? "aaaa" : "bbbb"}});
            curve->setValue(edited);
            shared.resetAllProperties();
        }
    });

    MultiCurveBezier copy;
    for (int round = 0; round < 2000; ++round) {
        for (const CharString& seen :
             {text->getValue(), shared.snapshot(bound), choice->getEnumItems().at(0).label})
            ASSERT_TRUE(seen == "aaaa" || seen == "bbbb") << seen;

        copy.copyFrom(curve->getValue());
        // Both the default mask 0 and the edited mask 2 are fine, as the writer alternates between
        // them; any other bit would mean a torn copy.
        ASSERT_EQ(copy.getModifiedChannelsMask() & ~2u, 0u);
    }
}

} // namespace
} // namespace kelm::test
