/*
 * Manages the display transform of the picture, which is a fixed profile, an ICC profile or an
 * OCIO configuration, together with exposure. onPropertyChanged decides what to rebuild:
 * rebuildIcc and setupOcio each publish an immutable state to a buffer, from which the correctors
 * draw, and note a problem text. The row for problems is then updated from the text of the chosen
 * profile. `rebuildLock` guards the two texts and keeps rebuilds from publishing out of turn. OCIO
 * choices exist twice, as positions in the lists and as hidden names, because positions mean
 * something only within one configuration.
 */
#include "kelm2/layers/display/display_correction_layer.h"

#include "foundation/environment.h"
#include "image/region_data.h"
#include "kelm2/layers/display/display_corrector.h"
#include "kelm2/layers/display/icc_transform.h"
#include "kelm2/layers/display/ocio_transform.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/properties/reentry_guard.h"

#include <algorithm>
#include <array>
#include <functional>

namespace kelm {
namespace {

constexpr PropertyFileFilter kIccFilters[] = {{"ICC文件", "*.icc"}};
constexpr PropertyFileFilter kOcioFilters[] = {{"Custom OCIO config", "*.ocio"}};

PropertyEnumDesc item(DisplayProfile profile, const char* label)
{
    return {static_cast<int>(profile), verbatim(label)};
}

bool isOneOf(const Property* property, std::initializer_list<const Property*> candidates)
{
    return std::ranges::find(candidates, property) != candidates.end();
}

// `getName` may be a member pointer, as for the displays; by default an entry is its own name.
template <class Item, class GetName = std::identity>
void setItems(PropertyInt& property, const std::vector<Item>& list, GetName getName = {})
{
    std::vector<PropertyEnumDesc> items;
    // The value of an item is its position, the third getting 2, so the property's value can serve
    // as an index into `list`.
    for (const Item& entry : list)
        items.push_back({static_cast<int>(items.size()), std::invoke(getName, entry)});
    property.setEnumItems(items);
}

/// Empty when `missing` names nothing. `variables` gives, where not null, the variable that named
/// each entry.
CharString describeMissingNames(const CharString& path, const OcioNames& missing,
                                const char* outcome,
                                const std::array<const char*, 3>& variables = {})
{
    std::string lacking;
    const auto add = [&](const char* kind, const CharString& name, const char* variable) {
        if (name.empty())
            return;
        // Lists the names with commas between them, such as: display "A", view "B". A variable
        // follows its name in brackets.
        lacking += std::string(lacking.empty() ? "" : ", ") + kind + " \"" + name.ptr() + "\"";
        if (variable)
            lacking += std::string(" (") + variable + ")";
    };
    add("colour space", missing.colorSpace, variables[0]);
    add("display", missing.display, variables[1]);
    add("view", missing.view, variables[2]);
    if (lacking.empty())
        return {};
    return formatString("The OCIO config \"%s\" has no %s: %s", path.ptr(), lacking.c_str(),
                        outcome);
}

CharString joinSentences(const CharString& first, const CharString& second)
{
    // With one text empty the other is returned alone, without a stray space; with both empty the
    // result is empty.
    if (first.empty() || second.empty())
        return first.empty() ? second : first;
    return formatString("%s %s", first.ptr(), second.ptr());
}

CharString firstLine(const CharString& text)
{
    const std::string_view view(text.ptr());
    // Without a line break, find gives npos and substr keeps the whole text.
    return CharString(view.substr(0, view.find('\n')));
}

} // namespace

LayerDC_Builtin::LayerDC_Builtin(LayerManager& manager, const CharString& name)
    : LayerDisplayCorrection(manager, name)
{
    profile = addEnum({"profile", verbatim("Profile"), PROPERTY_INT_RADIO}, 0, {},
                      {
                          item(DisplayProfile::None, "无"),
                          item(DisplayProfile::Srgb, "sRGB"),
                          item(DisplayProfile::Gamma22, "伽马 2.2"),
                          item(DisplayProfile::Ocio, "OCIO"),
                          item(DisplayProfile::Icc, "ICC"),
                      });
    exposure = addFloat({"exposure", verbatim("曝光")}, 0.0f, {}, {-5, 5}, {-20, 20});
    addIccProperties();
    addOcioProperties();
    problem = addString({"problem", verbatim(""), PROPERTY_HIDDEN | PROPERTY_NOT_SAVED}, SK_INFO);

    setExpanded(true);
}

void LayerDC_Builtin::addIccProperties()
{
    iccFile = addString({"icc_file", "ICC文件", "The ICC file"}, SK_OPEN_FILE);
    iccFile->setFileFilters(kIccFilters);
    iccIntent = addEnum({"icc_rendintent", "渲染目的", PROPERTY_INT_COMBO}, 0, {},
                        {{0, "感性的"}, {1, "相对比色法"}, {2, "饱和度"}, {3, "绝对比色法"}});
    iccBlackPoint = addBool({"blkptconv", verbatim("黑点补偿")}, false);
}

void LayerDC_Builtin::addOcioProperties()
{
    ocioFile = addString({"ocio_file", "OCIO文件", "Custom OCIO config"}, SK_OPEN_FILE);
    ocioFile->setFileFilters(kOcioFilters);
    // The three lists start without items; showOcioLists fills them from the configuration.
    ocioColorSpace = addInt({"ocio_colorspace", "输入颜色空间", PROPERTY_INT_COMBO}, 0);
    ocioDisplay = addInt({"ocio_displaydevice", "显示设备", PROPERTY_INT_COMBO}, 0);
    ocioView = addInt({"ocio_viewtransform", "视图转换", PROPERTY_INT_COMBO}, 0);
    ocioSaveInImage = addBool({"ocio_saveinimage", verbatim("存入图像")}, false);
    // Hidden, but not marked as unsaved like the problem row. They let setupOcio find a choice
    // again by name when the lists have changed.
    ocioColorSpaceName = addString({"ocio_colorspace_name", PROPERTY_HIDDEN}, SK_TEXT);
    ocioDisplayName = addString({"ocio_displaydevice_name", PROPERTY_HIDDEN}, SK_TEXT);
    ocioViewName = addString({"ocio_viewtransform_name", PROPERTY_HIDDEN}, SK_TEXT);
}

std::unique_ptr<LayerColorCorrector>
LayerDC_Builtin::makeCorrector(const TUtils::TNRegionData& image)
{
    // Profile, exposure and the other settings are fixed for this corrector, while the transforms
    // reach it through the two buffers.
    const DCColorCorrector::Settings settings = {
        .profile = getProfile(),
        .exposure = exposure->getValue(),
        .saveOcioInImage = ocioSaveInImage->getValue(),
        .imageColorSpace = image.getSetupValue(),
    };
    return std::make_unique<DCColorCorrector>(settings, iccBuffer, ocioBuffer);
}

void LayerDC_Builtin::onPropertyChanged(Property* property)
{
    // setupOcio sets the list and name properties itself. Without this guard, each of those
    // changes could start another rebuild from half-updated values.
    if (ReentryGuard::isSet(this))
        return;
    const ReentryGuard guard(this);

    const bool profileChanged = !property || property == profile;
    // Null stands for a change of all properties at once. With OCIO chosen, that restores the
    // stored selection, whereas switching to OCIO by hand starts afresh. With another profile,
    // null reaches the branch below, which keeps the stored names untouched.
    if (profileChanged && getProfile() == DisplayProfile::Ocio)
        setupOcio(property ? Selection::Reset : Selection::Restored);
    else if (!property)
        setupOcio(Selection::Kept);
    else if (isOneOf(property, {ocioColorSpace, ocioDisplay, ocioView}))
        setupOcio(Selection::Chosen);
    else if (property == ocioFile)
        setupOcio(Selection::Reset);

    if (profileChanged)
        updatePropertyVisibility();
    if (!property || isOneOf(property, {iccFile, iccIntent, iccBlackPoint}))
        rebuildIcc();
    // Must follow the rebuilds, which write the texts that it shows.
    updateProblemRow();

    // Null is in neither list, so a change of everything sends no notice from here. Otherwise
    // observers hear only of changes to the transform in use, after its new state is published.
    const bool ofIcc = isOneOf(property, {iccFile, iccIntent, iccBlackPoint});
    const bool ofOcio = isOneOf(property, {ocioFile, ocioColorSpace, ocioDisplay, ocioView});
    if ((ofIcc && getProfile() == DisplayProfile::Icc) ||
        (ofOcio && getProfile() == DisplayProfile::Ocio))
        getLayerManager().notify(&LayerObserver::displayTransformChanged);
}

void LayerDC_Builtin::updateProblemRow()
{
    const DisplayProfile chosen = getProfile();
    // The text is copied under the lock, and shown only after its release.
    std::unique_lock guard(rebuildLock);
    CharString text;
    if (chosen == DisplayProfile::Icc)
        text = iccProblem;
    else if (chosen == DisplayProfile::Ocio)
        text = ocioProblem;
    guard.unlock();

    showProblem(*problem, text);
}

void LayerDC_Builtin::updatePropertyVisibility()
{
    const DisplayProfile chosen = getProfile();
    for (Property* property : getProperties()) {
        const bool ofIcc = isOneOf(property, {iccFile, iccIntent, iccBlackPoint});
        const bool ofOcio =
            isOneOf(property, {ocioFile, ocioColorSpace, ocioDisplay, ocioView, ocioSaveInImage});
        // Rows of neither kind, such as exposure, keep their flags.
        if (!ofIcc && !ofOcio)
            continue;
        property->updateFlag(PROPERTY_HIDDEN, (ofIcc && chosen != DisplayProfile::Icc) ||
                                                  (ofOcio && chosen != DisplayProfile::Ocio));
    }
}

void LayerDC_Builtin::rebuildIcc()
{
    // Held from reading the settings to writing the text, so that `iccProblem` describes the slot
    // published last.
    const std::scoped_lock guard(rebuildLock);
    const auto slot = std::make_shared<const DCIccSlot>(
        DCIccSlot::Settings{iccFile->getValue(), iccIntent->getValue(), iccBlackPoint->getValue()});
    // Published even when it has a problem, so the slot of the former file does not stay in use.
    iccBuffer.publish(slot);
    if (slot->getPath().empty())
        iccProblem = "No ICC profile is chosen, so the picture has no display transform.";
    else
        iccProblem = slot->getProblem().empty()
                         ? CharString()
                         : formatString("The ICC profile \"%s\" is not used: %s",
                                        slot->getPath().ptr(), slot->getProblem().ptr());
}

/// Empty when the layer names none. Trees of earlier versions named the environment's
/// configuration by that text.
CharString LayerDC_Builtin::getOcioConfigPath() const
{
    const CharString path = ocioFile->getValue();
    constexpr const char* kEnvironmentSource = "OCIO environment variable";
    // Accepts the text both untranslated and translated. The empty result sends setupOcio to the
    // environment variable.
    if (path == kEnvironmentSource || path == translate(kEnvironmentSource))
        return {};
    return path;
}

// Loads the configuration and settles which entries are selected. Reset drops the earlier choice,
// Chosen takes the positions in the lists, and Restored and Kept look up the stored names. Reset
// and Restored also let the environment choose, provided the configuration came from there. Kept
// alone leaves the stored names unwritten.
void LayerDC_Builtin::setupOcio(Selection origin)
{
    CharString path = getOcioConfigPath();
    // The variable is read only if the layer names no file. Its value fills `path` for the
    // messages; loadFromFile gets an empty path in that case.
    const bool fromEnvironment = path.empty() && TUtils::readEnvVariable("OCIO", path);

    std::unique_lock guard(rebuildLock);
    OcioConfig config = OcioConfig::loadFromFile(fromEnvironment ? CharString() : path);

    OcioSelection selection;
    OcioNames missing;
    if (origin != Selection::Reset) {
        selection = {ocioColorSpace->getValue(), ocioDisplay->getValue(), ocioView->getValue()};
        listInactiveColorSpace(config, ocioColorSpaceName->getValue());
    }
    if (origin == Selection::Restored || origin == Selection::Kept) {
        // Goes in as the names to look for; afterwards it is used as those that the configuration
        // lacks.
        missing = {ocioColorSpaceName->getValue(), ocioDisplayName->getValue(),
                   ocioViewName->getValue()};
        selectByName(config, missing, selection);
    }
    OcioNames unknown;
    // Comes after the look-up by name, since it works on the selection found there.
    if ((origin == Selection::Reset || origin == Selection::Restored) && fromEnvironment)
        unknown = selectFromEnvironment(config, selection);

    CharString found;
    // The text must be built here, because `config` is moved into the state just below.
    if (!config.problem.empty())
        found = formatString("The OCIO config \"%s\" is not used: %s", path.ptr(),
                             firstLine(config.problem).ptr());

    const auto state = std::make_shared<const DCOcioState>(std::move(config), selection);
    ocioBuffer.publish(state);
    // The state is immutable and shared, so findProblem can run without the lock. Its failure
    // replaces a load problem, and names not found are reported only when there is neither.
    guard.unlock();

    // A configuration that loads can still name files that do not.
    if (const CharString& failure = state->findProblem(); !failure.empty())
        found = formatString("The OCIO config \"%s\" gives no transform: %s", path.ptr(),
                             firstLine(failure).ptr());
    else if (found.empty())
        found = joinSentences(
            describeMissingNames(path, missing, "its first or default entry is shown instead."),
            describeMissingNames(path, unknown, "that choice is ignored.",
                                 {"TOVAN_KELM_OCIO_INPUT_COLORSPACE",
                                  "TOVAN_KELM_OCIO_DISPLAY_DEVICE",
                                  "TOVAN_KELM_OCIO_VIEW_TRANSFORM"}));
    // Taken again just for the text, which updateProblemRow reads under the same lock.
    guard.lock();
    ocioProblem = found;
    guard.unlock();

    showOcioLists(*state);
    if (origin != Selection::Kept)
        storeOcioNames(*state, missing);
}

// Shows the configuration and selection of `state` in the three lists. The items are set before
// the values, which are positions among them. Setting these properties relies on the guard in
// onPropertyChanged.
void LayerDC_Builtin::showOcioLists(const DCOcioState& state)
{
    const OcioConfig& config = state.getConfig();
    const OcioSelection& selection = state.getSelection();
    const OcioDisplay* const display = config.getDisplay(selection.display);

    setItems(*ocioColorSpace, config.colorSpaces);
    setItems(*ocioDisplay, config.displays, &OcioDisplay::name);
    // Views belong to a display, so the list is empty when the selection points to none.
    setItems(*ocioView, display ? display->views : std::vector<CharString>());

    ocioColorSpace->setValue(selection.colorSpace);
    ocioDisplay->setValue(selection.display);
    ocioView->setValue(selection.view);
}

// Stores the names of the selected entries, except that a name the configuration lacks is stored
// again as it was. If the saved view "A" is not found and "B" is shown instead, "A" remains stored
// and can be found once a configuration has it.
void LayerDC_Builtin::storeOcioNames(const DCOcioState& state, const OcioNames& missing)
{
    const OcioNames shown = nameSelection(state.getConfig(), state.getSelection());
    const auto storeName = [](PropertyString& stored, const CharString& lacking,
                              const CharString& name) {
        stored.setValue(lacking.empty() ? name : lacking);
    };
    storeName(*ocioColorSpaceName, missing.colorSpace, shown.colorSpace);
    storeName(*ocioDisplayName, missing.display, shown.display);
    storeName(*ocioViewName, missing.view, shown.view);
}

} // namespace kelm
