/*
 * Walks an OpenColorIO configuration as a graph: its entries are the nodes, and the names that
 * their transforms mention are the edges. `checkAll` starts from each listed entry, `visit`
 * records how far an entry has got, and `followDefinition` passes its transforms to `follow`,
 * which finds further names and so comes back to `visit`. Reaching an entry that is still open
 * closes a loop, and an exception ends the walk. The record is shared by all the starts, so a kind
 * and name pair is followed at most once.
 */
#include "kelm2/layers/display/ocio_cycles.h"

#include <OpenColorIO/OpenColorIO.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ocio = OCIO_NAMESPACE;

namespace kelm {
namespace {

// Part of the key in `states`, so that a look and a colour space of the same name stay separate
// entries.
enum class Kind {
    ColorSpace,
    Look,
    ViewTransform,
    NamedTransform,
};

const char* describe(Kind kind)
{
    switch (kind) {
    case Kind::ColorSpace:
        return "colour space";
    case Kind::Look:
        return "look";
    case Kind::ViewTransform:
        return "view transform";
    case Kind::NamedTransform:
        return "named transform";
    }
    return "entry";
}

/// A depth-first walk over what each entry's transforms name. An entry met again while its own
/// transforms are being followed is defined through itself.
class SelfReferenceFinder {
public:
    // Only a reference is kept, so the configuration must outlive the finder.
    explicit SelfReferenceFinder(const ocio::Config& config) : config(config) {}

    void checkAll()
    {
        using enum Kind;
        // Inactive colour spaces are included, because a transform can still name one.
        const auto spaces = ocio::SEARCH_REFERENCE_SPACE_ALL;
        for (int i = 0; i < config.getNumColorSpaces(spaces, ocio::COLORSPACE_ALL); ++i)
            visit(ColorSpace, config.getColorSpaceNameByIndex(spaces, ocio::COLORSPACE_ALL, i));
        for (int i = 0; i < config.getNumLooks(); ++i)
            visit(Look, config.getLookNameByIndex(i));
        for (int i = 0; i < config.getNumViewTransforms(); ++i)
            visit(ViewTransform, config.getViewTransformNameByIndex(i));
        for (int i = 0; i < config.getNumNamedTransforms(ocio::NAMEDTRANSFORM_ALL); ++i)
            visit(NamedTransform, config.getNamedTransformNameByIndex(ocio::NAMEDTRANSFORM_ALL, i));
    }

private:
    // An entry that has not been met has no state at all. Open means that it lies on the path now
    // being followed.
    enum class State {
        Open,
        Done,
    };

    // If colour space A names B and B names A, both are open when A comes up again, and the error
    // names A. The name is taken by value, so it stays valid through the recursion.
    void visit(Kind kind, std::string name)
    {
        const auto key = std::make_pair(kind, name);
        if (const auto found = states.find(key); found != states.end()) {
            if (found->second == State::Open)
                throw std::runtime_error("the " + std::string(describe(kind)) + " \"" + name +
                                         "\" is defined through itself");
            // A finished entry is no loop: when B and C both use D, the second visit to D ends
            // here.
            return;
        }

        // This has to come before the definition is followed, or a loop would never meet an open
        // entry and the recursion would not end.
        states.emplace(key, State::Open);
        followDefinition(kind, name.c_str());
        states[key] = State::Done;
    }

    void followDefinition(Kind kind, const char* name)
    {
        switch (kind) {
        case Kind::ColorSpace:
            // A name that the configuration lacks has nothing to follow, and simply ends up done.
            // Both directions are checked, since either may lead back; `follow` skips one that is
            // not defined.
            if (const auto space = config.getColorSpace(name)) {
                follow(space->getTransform(ocio::COLORSPACE_DIR_TO_REFERENCE));
                follow(space->getTransform(ocio::COLORSPACE_DIR_FROM_REFERENCE));
            }
            break;
        case Kind::Look:
            if (const auto look = config.getLook(name)) {
                followSpace(look->getProcessSpace());
                follow(look->getTransform());
                follow(look->getInverseTransform());
            }
            break;
        case Kind::ViewTransform:
            if (const auto view = config.getViewTransform(name)) {
                follow(view->getTransform(ocio::VIEWTRANSFORM_DIR_TO_REFERENCE));
                follow(view->getTransform(ocio::VIEWTRANSFORM_DIR_FROM_REFERENCE));
            }
            break;
        case Kind::NamedTransform:
            if (const auto named = config.getNamedTransform(name)) {
                follow(named->getTransform(ocio::TRANSFORM_DIR_FORWARD));
                follow(named->getTransform(ocio::TRANSFORM_DIR_INVERSE));
            }
            break;
        }
    }

    /// A name as a colour-space transform takes it: a colour space, role or alias, or a named
    /// transform.
    void followSpace(const char* name)
    {
        if (!name || !*name)
            return;
        // The space's own name becomes the key, so a role or an alias leads to the same entry as
        // the name itself. A colour space takes precedence over a named transform.
        if (const auto space = config.getColorSpace(name))
            visit(Kind::ColorSpace, space->getName());
        else if (config.getNamedTransform(name))
            visit(Kind::NamedTransform, name);
    }

    /// Looks are separated by commas, alternatives by bars, and each may carry a direction.
    void followLooks(const char* looks)
    {
        // "+grade, -film | neutral" visits "grade", "film" and "neutral". Every alternative is
        // followed, whichever one would be used in the end.
        std::string_view rest = looks ? looks : "";
        while (!rest.empty()) {
            const std::size_t end = rest.find_first_of(",|");
            std::string_view look = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

            const std::size_t first = look.find_first_not_of(" \t+-");
            const std::size_t last = look.find_last_not_of(" \t");
            // A part with nothing but blanks and signs, as between two commas, names no look and
            // is skipped.
            if (first != std::string_view::npos)
                visit(Kind::Look, std::string(look.substr(first, last - first + 1)));
        }
    }

    // Looks for names in the kinds of transform that can refer to other entries, going down
    // through nested groups. Any other kind is passed over.
    void follow(const ocio::ConstTransformRcPtr& transform)
    {
        if (!transform)
            return;

        if (const auto group = ocio::DynamicPtrCast<const ocio::GroupTransform>(transform)) {
            for (int i = 0; i < group->getNumTransforms(); ++i)
                follow(group->getTransform(i));
        } else if (const auto space =
                       ocio::DynamicPtrCast<const ocio::ColorSpaceTransform>(transform)) {
            followSpace(space->getSrc());
            followSpace(space->getDst());
        } else if (const auto look = ocio::DynamicPtrCast<const ocio::LookTransform>(transform)) {
            followSpace(look->getSrc());
            followSpace(look->getDst());
            followLooks(look->getLooks());
        } else if (const auto display =
                       ocio::DynamicPtrCast<const ocio::DisplayViewTransform>(transform)) {
            followView(display->getSrc(), display->getDisplay(), display->getView());
        }
    }

    // A display and view pair stands for up to three further references: the view's colour space,
    // its looks and its view transform.
    void followView(const char* source, const char* display, const char* view)
    {
        followSpace(source);
        followSpace(config.getDisplayViewColorSpaceName(display, view));
        followLooks(config.getDisplayViewLooks(display, view));
        // The null test must come first, because `visit` builds a `std::string` from the pointer.
        if (const char* transform = config.getDisplayViewTransformName(display, view);
            transform && *transform)
            visit(Kind::ViewTransform, transform);
    }

    const ocio::Config& config;
    std::map<std::pair<Kind, std::string>, State> states;
};

} // namespace

void refuseSelfReferences(const ocio::Config& config)
{
    // A new finder for each call starts with no states, so nothing carries over from another
    // configuration or from a walk that threw.
    SelfReferenceFinder(config).checkAll();
}

} // namespace kelm
