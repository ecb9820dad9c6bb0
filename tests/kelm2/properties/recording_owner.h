// A property owner and an observer that write what reaches them into one log.
#pragma once

#include "foundation/localization/localization_manager.h"
#include "kelm2/properties/property_owner.h"
#include "kelm2/properties/property_owner_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelm::test {

using Log = std::vector<std::string>;

// A null property stands for a change that concerns the owner as a whole, as after a reset.
inline std::string nameOf(const Property* property)
{
    return property ? property->getName().ptr() : "null";
}

class PlainOwner : public PropertyOwner {
public:
    using PropertyOwner::PropertyOwner;

    const char* getTypeName() const override { return "test"; }
    CharString getDisplayName() const override { return "Test"; }
};

// Logs its own hook, which runs ahead of the observers.
class RecordingOwner : public PlainOwner {
public:
    RecordingOwner(PropertyOwnerManager& manager, Log& log) : PlainOwner(manager), log(log) {}

    void onPropertyChanged(Property* property) override
    {
        log.push_back("owner " + nameOf(property));
    }

private:
    Log& log;
};

class RecordingObserver : public PropertyObserver {
public:
    // Attaches in the body, when log and prefix are ready for the first event. The prefix tells
    // two observers that share a log apart.
    RecordingObserver(PropertyOwnerManager& manager, Log& log, std::string prefix = {})
        : log(log), prefix(std::move(prefix))
    {
        attach(manager);
    }

    void onPropertyAdded(Property* property) override { record("added", property); }
    void onPropertyRemoved(Property* property) override { record("removed", property); }
    void onAllPropertiesDeleted(PropertyOwner*) override { log.push_back("all deleted"); }
    void onPropertyChanged(PropertyOwner*, Property* changed) override { record("first", changed); }
    void onPropertyChangedLate(PropertyOwner*, Property* late) override { record("late", late); }
    void onUpdateUI(Property* property) override { record("refresh", property); }

private:
    void record(const char* event, const Property* property)
    {
        log.push_back(prefix + event + " " + nameOf(property));
    }

    Log& log;
    std::string prefix;
};

// Gives each test a fresh manager with one observer and one owner that write into the same log, so
// the order of entries is the order of the calls.
class PropertyTest : public testing::Test {
protected:
    /// What was logged since the last call.
    Log takeLog() { return std::exchange(log, {}); }

    // The three entries of one complete change, in the order they arrive; pass "null" for a change
    // of the whole owner.
    static Log changeOf(const std::string& name)
    {
        return {"owner " + name, "first " + name, "late " + name};
    }

    // The order of these members matters: the manager refers to the localization, and observer and
    // owner refer to the manager and the log. Destruction runs backwards, so the owner goes first,
    // while its observer and the log still exist.
    std::unique_ptr<LocalizationManager> localization = newDefaultLocalizationManager();
    PropertyOwnerManager manager{*localization};
    Log log;
    RecordingObserver observer{manager, log};
    RecordingOwner owner{manager, log};
};

} // namespace kelm::test
