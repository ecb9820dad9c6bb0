// An OpenColorIO configuration, and the display transform that is selected from it.
#pragma once

#include "foundation/vocabulary.h"
#include "image/color.h"

#include <OpenColorIO/OpenColorTypes.h>

#include <array>
#include <mutex>
#include <vector>

namespace kelm {

struct OcioDisplay {
    CharString name;
    std::vector<CharString> views;
    int defaultView = -1;
};

/// A configuration with copies of its names. A failure leaves it without either.
struct OcioConfig {
    /// The one that the variable OCIO names; without the variable, one that converts nothing.
    static OcioConfig loadFromEnvironment();

    /// That of the environment when `path` is empty or does not load.
    static OcioConfig loadFromFile(const CharString& path);

    /// Null for an index out of range.
    const OcioDisplay* getDisplay(int index) const;

    OCIO_NAMESPACE::ConstConfigRcPtr handle;
    std::vector<CharString> colorSpaces;
    std::vector<OcioDisplay> displays;
    int defaultDisplay = -1;
    std::vector<CharString> looks;
    std::vector<CharString> roles;
    std::array<double, 3> lumaCoefficients{};

    /// Why the file that was asked for did not load; this one then stands in for it.
    CharString problem;
};

/// Indices into the lists of a configuration. One that is out of range stands for the first colour
/// space, the default display or that display's default view.
struct OcioSelection {
    int colorSpace = 0;
    int display = 0;
    int view = 0;
};

/// The names of the entries that a selection shows; empty where the list has none.
struct OcioNames {
    CharString colorSpace;
    CharString display;
    CharString view;
};

OcioNames nameSelection(const OcioConfig& config, const OcioSelection& selection);

/// Moves each index whose name is given to that name's entry (a colour space's also by one of its
/// roles or aliases); where `config` lacks the name, to
/// the first colour space, the default display or that display's default view. `names` keeps only
/// the names that `config` lacks.
void selectByName(const OcioConfig& config, OcioNames& names, OcioSelection& selection);

/// Adds to the colour spaces of `config` the inactive one that `name` names, so that it can be
/// chosen: the library hides such a space from its lists but finds it by name.
void listInactiveColorSpace(OcioConfig& config, const CharString& name);

/// Replaces the entries that the TOVAN_KELM_OCIO_* variables name and that `config` has, by name
/// or, for the colour space, by role or alias, also of an inactive one. Answers the names that
/// `config` lacks; their entries stay as they were.
OcioNames selectFromEnvironment(OcioConfig& config, OcioSelection& selection);

/// Never changes to the outside, so any number of threads may apply it at once.
class DCOcioState {
public:
    DCOcioState(OcioConfig config, OcioSelection selection)
        : config(std::move(config)), selection(selection)
    {}

    const OcioConfig& getConfig() const { return config; }
    const OcioSelection& getSelection() const { return selection; }

    /// The first call builds the processor. Any failure leaves the pixels alone.
    void apply(TUtils::Color* pixels, int count) const;

    /// Builds the processor, if no call has, and says why it failed; empty when it did not.
    const CharString& findProblem() const;

private:
    void buildProcessor() const;

    const OcioConfig config;
    const OcioSelection selection;

    mutable std::once_flag processorBuilt;
    mutable OCIO_NAMESPACE::ConstCPUProcessorRcPtr processor; ///< Null when it would do nothing.
    mutable CharString problem;
};

} // namespace kelm
