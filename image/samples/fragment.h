// One sample of one pixel, as the host's renderer fills it.
#pragma once

#include "foundation/plugin_base.h"
#include "image/color.h"

#include <cstddef>
#include <cstdint>

namespace TUtils {

class FragmentManager;

/// The renderer reads and writes these fields directly, so their order and widths are fixed.
struct Fragment {
    static constexpr std::int32_t kKindMain = -2;      ///< The pixel's main sample.
    static constexpr std::int32_t kKindNeverBest = -3; ///< Is not chosen, whatever its weight.

    /// Flags that the fragment loses once an address in `data` has been handed out.
    static constexpr std::int32_t kFlagDefaultData = 0x2;
    static constexpr std::int32_t kFlagHostDataState = 0x4;

    Fragment* next = nullptr; ///< The next sample of the same pixel; the renderer links them.
    std::int32_t kind = 0;
    std::int32_t flags = kFlagDefaultData;
    FragmentManager* owner = nullptr;

    // What every fragment has, whatever the channels. The renderer alone gives a meaning to the
    // numbered values, which are named after their aliases.
    Color value1{};
    Color value2{};
    Color value4{};
    Color value3{};
    Color value8{};
    std::int32_t renderId = -1; ///< Alias 6.
    Vector normal{};            ///< Alias 7.
    float depth = 0.0f;         ///< Alias 5.
    float weight = 0.0f;        ///< Alias 10.
    Color value11{};

    std::byte* data = nullptr; ///< The channels' values, each at its `sampleOffset`. May be null.
    Fragment* freeLink = nullptr; ///< The owner's.
};

static_assert(sizeof(Fragment) == 136);
static_assert(offsetof(Fragment, value1) == 24 && offsetof(Fragment, data) == 120);

/// The samples of one pixel.
struct FragmentList {
    FragmentManager* manager = nullptr;
    Fragment* first = nullptr;
};

/// Hands out fragments and recycles them. One thread at a time.
class FragmentManager : public PluginBase {
public:
    /// Null when memory has run out.
    virtual Fragment* newFragment() = 0;

    virtual void freeFragment(Fragment* fragment) = 0;

    /// The address of a fragment's value for an alias: a fixed field for 1 to 11, else the slot
    /// of the last channel with that alias. Null when there is none.
    virtual void* getChannelValuePtr(Fragment& fragment, int alias) const = 0;

    /// Copies one value of the channel's type to `out`: zeros when the fragment has no slot for
    /// it, nothing when there is no such channel.
    virtual void copyChannelValue(const Fragment& fragment, int channelIndex, void* out) const = 0;
};

} // namespace TUtils
