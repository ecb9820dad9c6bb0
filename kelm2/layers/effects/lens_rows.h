// The rows of the lens-effects layer, as data.
#pragma once

#include "kelm2/core/api/lens_effects_settings.h"
#include "kelm2/properties/property.h"

#include <span>

namespace kelm {

/// What must be switched on for a row to be enabled.
enum class LensGate {
    Always,
    Glare,
    FilterImage, ///< Glare, with a filter image in place of the built-in aperture.
    Aperture,    ///< Glare, with the built-in aperture. Those below add their own switch to it.
    Blades,
    Grating,
    Occlusion,
    Scratches,
    RandomScratches, ///< Scratches of the random pattern.
    Dust,
    Obstacle,
};

struct LensRow {
    enum class Kind {
        Switch,
        Float,
        Int,
        Choice,
        Path,
        Command,
        Image,
        Heading, ///< Names the column below it.
        Folded,  ///< Remembers whether a section is folded.
        Line,    ///< Opens a horizontal group.
        Section, ///< Opens a rollout, whose `Folded` row and check box have come before.
        End,     ///< Closes the innermost line or section.
    };

    struct Item {
        int value;
        const char* label;
    };

    Kind kind = Kind::End;
    const char* key = "";
    const char* label = "";
    LensGate gate = LensGate::Always;
    std::uint32_t flags = 0;
    bool needsRun = true;

    /// The row's field in the host's record, which also gives its default; at most one is set.
    std::int32_t SettingsLensEffects::*intField = nullptr;
    float SettingsLensEffects::*floatField = nullptr;
    CharString SettingsLensEffects::*textField = nullptr;

    float unboundDefault = 0;
    PropertyRange<double> slider = {};
    PropertyRange<double> spinBox = {};
    std::span<const Item> items = {};
    const char* checkBox = nullptr; ///< Of a section.
};

/// In the order of the panel.
std::span<const LensRow> getLensRows();

} // namespace kelm
