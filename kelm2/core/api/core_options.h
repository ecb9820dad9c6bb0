// The options word, through which the host says which parts of the window it supports.
#pragma once

#include <cstdint>

namespace kelm {

/// One 32-bit word of flags and two-bit switches. Bits without a name here are the host's own: the
/// frame buffer carries them and reads none.
struct CoreOptions {
    static constexpr std::uint32_t kShowDuplicateToHost = 1u << 0;
    static constexpr std::uint32_t kShowRenderLast = 1u << 8;
    static constexpr std::uint32_t kShowLog = 1u << 19;
    static constexpr std::uint32_t kShowStartIPR = 1u << 20;

    /// Offer to refresh an interactive render while it runs.
    static constexpr std::uint32_t kShowRefreshIPR = 1u << 21;

    /// Centre the window on the screen when fitting has pushed it over an edge.
    static constexpr std::uint32_t kRecentreWindow = 1u << 22;

    /// Give the status bar a progress display. Read once, when the window is built.
    static constexpr std::uint32_t kShowProgress = 1u << 23;

    /// Fit the window to a render whose size differs from the last one.
    static constexpr std::uint32_t kFitWindowToRender = 1u << 24;

    /// Offer to pause an interactive render while it runs.
    static constexpr std::uint32_t kShowPauseIPR = 1u << 25;

    static constexpr std::uint32_t kShowTestResolution = 1u << 26;
    static constexpr std::uint32_t kShowDebugShading = 1u << 29;

    /// The two of the host's own bits that a new core sets.
    static constexpr std::uint32_t kHostDefaults = 1u << 1 | 1u << 2;

    /// The two-bit switches, each named by its lower bit. A new core reads them from the
    /// environment; only `PixelAspect` has an effect, and only through `setOptions`.
    enum class Switch : int {
        Lut = 4,
        PixelAspect = 6,
        Srgb = 10,
        Ocio = 13,
        AlwaysOnTop = 15,
        Gamma22 = 17,
        Icc = 27,
    };

    static constexpr std::uint32_t kSwitchUnset = 0; ///< Leave the setting as it is.
    static constexpr std::uint32_t kSwitchOn = 1;
    static constexpr std::uint32_t kSwitchOff = 2; ///< So is 3.

    std::uint32_t bits = kHostDefaults | kRecentreWindow | kFitWindowToRender;

    constexpr bool has(std::uint32_t flag) const { return (bits & flag) != 0; }

    constexpr std::uint32_t getSwitch(Switch which) const
    {
        return bits >> static_cast<int>(which) & 3u;
    }

    constexpr void setSwitch(Switch which, std::uint32_t value)
    {
        const int shift = static_cast<int>(which);
        bits = (bits & ~(3u << shift)) | (value & 3u) << shift;
    }
};

static_assert(sizeof(CoreOptions) == 4);

} // namespace kelm
