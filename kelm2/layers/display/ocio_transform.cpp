#include "kelm2/layers/display/ocio_transform.h"

#include "foundation/environment.h"
#include "foundation/text/numeric_locale_guard.h"
#include "kelm2/layers/display/ocio_cycles.h"
#include "platform/file.h"

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <stdexcept>

namespace ocio = OCIO_NAMESPACE;

namespace kelm {
namespace {

template <class Item>
const Item* findItem(const std::vector<Item>& items, int index)
{
    return index >= 0 && index < std::ssize(items) ? &items[index] : nullptr;
}

template <class Item>
const Item* findItemOr(const std::vector<Item>& items, int index, int fallbackIndex)
{
    const Item* const item = findItem(items, index);
    return item ? item : findItem(items, fallbackIndex);
}

/// -1 when no item has that name.
template <class Item, class GetName = std::identity>
int findIndex(const std::vector<Item>& items, const CharString& name, GetName getName = {})
{
    const auto found = std::ranges::find(items, name, getName);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

/// The name of the colour space that `name` names, itself or as a role or an alias, each compared
/// exactly; empty when none does. As in the library, an inactive colour space is found too.
CharString findColorSpaceName(const OcioConfig& config, const CharString& name)
{
    if (!config.handle || name.empty())
        return {};

    const ocio::Config& handle = *config.handle;
    for (int i = 0; i < handle.getNumRoles(); ++i) {
        if (name == handle.getRoleName(i)) {
            const auto space = handle.getColorSpace(handle.getRoleColorSpace(i));
            return space ? CharString(space->getName()) : CharString();
        }
    }
    const auto space = handle.getColorSpace(name.ptr());
    if (space && name == space->getName())
        return name;
    for (std::size_t i = 0; space && i < space->getNumAliases(); ++i) {
        if (name == space->getAlias(i))
            return CharString(space->getName());
    }
    return {};
}

/// -1 when no listed colour space has that name, as a role or an alias either.
int findColorSpace(const OcioConfig& config, const CharString& name)
{
    const int index = findIndex(config.colorSpaces, name);
    if (index >= 0)
        return index;
    const CharString found = findColorSpaceName(config, name);
    return found.empty() ? -1 : findIndex(config.colorSpaces, found);
}

template <class GetName>
std::vector<CharString> copyNames(int count, GetName getName)
{
    std::vector<CharString> names;
    for (int i = 0; i < count; ++i)
        names.emplace_back(getName(i));
    return names;
}

OcioDisplay readDisplay(const ocio::Config& config, const CharString& name)
{
    auto views = copyNames(config.getNumViews(name.ptr()),
                           [&](int i) { return config.getView(name.ptr(), i); });
    const int defaultView = findIndex(views, config.getDefaultView(name.ptr()));
    return {name, std::move(views), defaultView};
}

/// The library opens the configuration itself: it would wait for ever on a pipe, and leaks what
/// it read when given a folder.
void refuseUnlessRegularFile(const std::string& path, const char* what = "")
{
    const platform::SystemError error = platform::checkRegularFile(path.c_str());
    if (error == platform::kErrorNotRegularFile || error == EISDIR)
        throw std::runtime_error(what + ("\"" + path + "\" is not a regular file."));
}

/// A file that cannot be found is left to the library, which says so when it needs it.
void refuseIrregularFile(const ocio::Config& config, const ocio::ConstTransformRcPtr& transform)
{
    if (const auto group = ocio::DynamicPtrCast<const ocio::GroupTransform>(transform)) {
        for (int i = 0; i < group->getNumTransforms(); ++i)
            refuseIrregularFile(config, group->getTransform(i));
        return;
    }
    const auto file = ocio::DynamicPtrCast<const ocio::FileTransform>(transform);
    if (!file || !file->getSrc() || !*file->getSrc())
        return;

    std::string path;
    try {
        path = config.getCurrentContext()->resolveFileLocation(file->getSrc());
    } catch (const ocio::ExceptionMissingFile&) {
        return;
    }
    refuseUnlessRegularFile(path, "the LUT file ");
}

/// The library reads the files that transforms name only when it builds a processor, and would
/// wait there on a pipe or a device as it would on such a configuration.
void refuseIrregularFiles(const ocio::Config& config)
{
    const auto refuse = [&](const ocio::ConstTransformRcPtr& transform) {
        refuseIrregularFile(config, transform);
    };
    const auto spaces = ocio::SEARCH_REFERENCE_SPACE_ALL;
    for (int i = 0; i < config.getNumColorSpaces(spaces, ocio::COLORSPACE_ALL); ++i) {
        const auto space =
            config.getColorSpace(config.getColorSpaceNameByIndex(spaces, ocio::COLORSPACE_ALL, i));
        refuse(space->getTransform(ocio::COLORSPACE_DIR_TO_REFERENCE));
        refuse(space->getTransform(ocio::COLORSPACE_DIR_FROM_REFERENCE));
    }
    for (int i = 0; i < config.getNumLooks(); ++i) {
        const auto look = config.getLook(config.getLookNameByIndex(i));
        refuse(look->getTransform());
        refuse(look->getInverseTransform());
    }
    for (int i = 0; i < config.getNumViewTransforms(); ++i) {
        const auto view = config.getViewTransform(config.getViewTransformNameByIndex(i));
        refuse(view->getTransform(ocio::VIEWTRANSFORM_DIR_TO_REFERENCE));
        refuse(view->getTransform(ocio::VIEWTRANSFORM_DIR_FROM_REFERENCE));
    }
    for (int i = 0; i < config.getNumNamedTransforms(ocio::NAMEDTRANSFORM_ALL); ++i) {
        const auto named = config.getNamedTransform(
            config.getNamedTransformNameByIndex(ocio::NAMEDTRANSFORM_ALL, i));
        refuse(named->getTransform(ocio::TRANSFORM_DIR_FORWARD));
        refuse(named->getTransform(ocio::TRANSFORM_DIR_INVERSE));
    }
}

/// Throws what OpenColorIO throws, and refuses a configuration that the library would follow
/// without end or that names a file which is not a regular one.
OcioConfig readConfigLists(const ocio::ConstConfigRcPtr& handle)
{
    refuseSelfReferences(*handle);
    refuseIrregularFiles(*handle);

    OcioConfig config;
    config.handle = handle;

    for (int i = 0; i < handle->getNumDisplays(); ++i)
        config.displays.push_back(readDisplay(*handle, handle->getDisplay(i)));
    config.defaultDisplay =
        findIndex(config.displays, handle->getDefaultDisplay(), &OcioDisplay::name);

    config.colorSpaces = copyNames(handle->getNumColorSpaces(),
                                   [&](int i) { return handle->getColorSpaceNameByIndex(i); });
    config.looks =
        copyNames(handle->getNumLooks(), [&](int i) { return handle->getLookNameByIndex(i); });
    config.roles = copyNames(handle->getNumRoles(), [&](int i) { return handle->getRoleName(i); });
    handle->getDefaultLumaCoefs(config.lumaCoefficients.data());
    return config;
}

/// Without a configuration, the problem says why. One that is refused is not made current.
template <class Open>
OcioConfig load(Open open, bool makeCurrent = true)
{
    const TUtils::CNumericLocaleGuard locale;
    try {
        OcioConfig config = readConfigLists(open());
        if (makeCurrent)
            ocio::SetCurrentConfig(config.handle);
        return config;
    } catch (const std::exception& exception) {
        OcioConfig failed;
        failed.problem = exception.what();
        return failed;
    }
}

/// Throws what OpenColorIO throws.
ocio::ConstProcessorRcPtr makeProcessor(const OcioConfig& config, const OcioSelection& selection)
{
    const auto transform = ocio::DisplayViewTransform::Create();
    if (const CharString* colorSpace = findItemOr(config.colorSpaces, selection.colorSpace, 0))
        transform->setSrc(colorSpace->ptr());

    if (const auto* display =
            findItemOr(config.displays, selection.display, config.defaultDisplay)) {
        transform->setDisplay(display->name.ptr());
        if (const auto* view = findItemOr(display->views, selection.view, display->defaultView))
            transform->setView(view->ptr());
    }
    return config.handle->getProcessor(transform, ocio::TRANSFORM_DIR_FORWARD);
}

/// `find` answers the index of an item by its name, or -1. Answers the name that the variable gives
/// and `find` does not find.
CharString selectByVariable(const char* variable, int& selected, const auto& find)
{
    CharString name;
    if (!TUtils::readEnvVariable(variable, name))
        return {};

    const int index = find(name);
    if (index < 0)
        return name;
    selected = index;
    return {};
}

template <class Item, class GetName = std::identity>
auto finderOf(const std::vector<Item>& items, GetName getName = {})
{
    return [&items, getName](const CharString& name) { return findIndex(items, name, getName); };
}

auto colorSpaceFinderOf(const OcioConfig& config)
{
    return [&config](const CharString& name) { return findColorSpace(config, name); };
}

/// Clears `name` when `find` finds it, and moves `selected` to it unless it already shows it.
template <class Item>
void selectByName(const std::vector<Item>& items, CharString& name, int& selected, int fallback,
                  const auto& find)
{
    if (name.empty())
        return;

    const int index = find(name);
    if (index >= 0 && findItemOr(items, selected, fallback) == &items[index]) {
        name = CharString();
        return;
    }
    selected = index >= 0 ? index : std::max(fallback, 0);
    if (index >= 0)
        name = CharString();
}

/// The library's current configuration, which it reads from the environment the first time.
ocio::ConstConfigRcPtr getCurrentConfig()
{
    CharString path;
    if (TUtils::readEnvVariable("OCIO", path))
        refuseUnlessRegularFile(path.toStdString());
    return ocio::GetCurrentConfig();
}

} // namespace

OcioConfig OcioConfig::loadFromEnvironment()
{
    // Every load of a layer tree comes here. Without the variable the library would print a notice
    // each time, and its stand-in must not displace a configuration that the host has made current.
    CharString path;
    if (!TUtils::readEnvVariable("OCIO", path))
        return load([] { return ocio::Config::CreateRaw(); }, false);
    return load([&] {
        refuseUnlessRegularFile(path.toStdString());
        return ocio::Config::CreateFromEnv();
    });
}

OcioConfig OcioConfig::loadFromFile(const CharString& path)
{
    if (path.empty())
        return loadFromEnvironment();

    OcioConfig config = load([&] {
        refuseUnlessRegularFile(path.toStdString());
        return ocio::Config::CreateFromFile(platform::toNativePath(path.ptr()).c_str());
    });
    if (config.handle)
        return config;

    OcioConfig standIn = loadFromEnvironment();
    standIn.problem = std::move(config.problem);
    return standIn;
}

const OcioDisplay* OcioConfig::getDisplay(int index) const
{
    return findItem(displays, index);
}

OcioNames nameSelection(const OcioConfig& config, const OcioSelection& selection)
{
    OcioNames names;
    if (const CharString* colorSpace = findItemOr(config.colorSpaces, selection.colorSpace, 0))
        names.colorSpace = *colorSpace;
    if (const auto* display =
            findItemOr(config.displays, selection.display, config.defaultDisplay)) {
        names.display = display->name;
        if (const auto* view = findItemOr(display->views, selection.view, display->defaultView))
            names.view = *view;
    }
    return names;
}

void selectByName(const OcioConfig& config, OcioNames& names, OcioSelection& selection)
{
    selectByName(config.colorSpaces, names.colorSpace, selection.colorSpace, 0,
                 colorSpaceFinderOf(config));
    selectByName(config.displays, names.display, selection.display, config.defaultDisplay,
                 finderOf(config.displays, &OcioDisplay::name));
    if (const OcioDisplay* display = config.getDisplay(selection.display))
        selectByName(display->views, names.view, selection.view, display->defaultView,
                     finderOf(display->views));
}

void listInactiveColorSpace(OcioConfig& config, const CharString& name)
{
    const CharString found = findColorSpaceName(config, name);
    if (!found.empty() && findIndex(config.colorSpaces, found) < 0)
        config.colorSpaces.push_back(found);
}

OcioNames selectFromEnvironment(OcioConfig& config, OcioSelection& selection)
{
    OcioNames missing;
    missing.colorSpace = selectByVariable("TOVAN_KELM_OCIO_INPUT_COLORSPACE", selection.colorSpace,
                                          [&config](const CharString& name) {
                                              listInactiveColorSpace(config, name);
                                              return findColorSpace(config, name);
                                          });
    missing.display = selectByVariable("TOVAN_KELM_OCIO_DISPLAY_DEVICE", selection.display,
                                       finderOf(config.displays, &OcioDisplay::name));
    if (const OcioDisplay* display = config.getDisplay(selection.display))
        missing.view = selectByVariable("TOVAN_KELM_OCIO_VIEW_TRANSFORM", selection.view,
                                        finderOf(display->views));
    return missing;
}

void DCOcioState::buildProcessor() const
{
    const TUtils::CNumericLocaleGuard locale;
    try {
        const auto built = config.handle ? makeProcessor(config, selection)
                                         : makeProcessor(readConfigLists(getCurrentConfig()), {});
        if (!built->isNoOp())
            processor = built->getDefaultCPUProcessor();
    } catch (const std::exception& exception) {
        processor.reset();
        problem = exception.what();
    }
}

const CharString& DCOcioState::findProblem() const
{
    std::call_once(processorBuilt, [this] { buildProcessor(); });
    return problem;
}

void DCOcioState::apply(TUtils::Color* pixels, int count) const
{
    std::call_once(processorBuilt, [this] { buildProcessor(); });
    if (!processor || count <= 0)
        return;

    try {
        ocio::PackedImageDesc row(pixels, count, 1, 3);
        processor->apply(row);
    } catch (const std::exception&) {
        // The row keeps its values.
    }
}

} // namespace kelm
