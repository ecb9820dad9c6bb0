/*
 * Moves camera data, renderer strings, colour space and free attributes between an OpenEXR header
 * and the program's own records. Writing and reading share the name tables below, so what one side
 * inserts the other finds again. On reading, `isExtraExrAttribute` decides what counts as extra,
 * and the prefix of a name then sends it to the renderer table or to the attribute list. The
 * functions keep no state between calls: everything passes through the header and the records that
 * the caller hands in.
 */
#include "imagefiles/exr/exr_metadata.h"

#include "imagefiles/attributes/exr_conversion.h"
#include "imagefiles/exr/channel_info_map.h"
#include "imagefiles/exr/exr_exceptions.h"

#include "image/color_spaces.h"
#include "platform/numeric_locale.h"

#include <IexBaseExc.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfFloatAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfHeader.h>
#include <ImfIntAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using TUtils::CharString;
using TUtils::ErrorChain;
using TUtils::makeError;

namespace {

constexpr char kSetExtraAttributes[] = "ExrFileDataBase::setExtraAttributes";

// Put before each key on writing and cut off on reading, so the key "Foo" is stored as
// "tovanInfo/Foo" and comes back as "Foo".
constexpr std::string_view kRendererInfoPrefix = "tovanInfo/";

constexpr char kCameraTransform[] = "cameraTransform";
constexpr char kCameraProjection[] = "cameraProjection";

// Ties an attribute name to a member of `RICameraInfo`, so that the writer, the reader and the
// name filter all loop over one table.
struct CameraFloat {
    const char* name;
    float RICameraInfo::*field;
};

// A new row is written, filtered and also required on reading: a file without that attribute then
// yields no camera at all.
constexpr CameraFloat kCameraFloats[] = {
    {"cameraAperture", &RICameraInfo::aperture},
    {"cameraFov", &RICameraInfo::fov},
    {"cameraTargetDistance", &RICameraInfo::targetDistance},
    {"cameraNearRange", &RICameraInfo::nearRange},
    {"cameraFarRange", &RICameraInfo::farRange},
    {"cameraNearClip", &RICameraInfo::nearClip},
    {"cameraFarClip", &RICameraInfo::farClip},
    {"cameraFocalLength", &RICameraInfo::focalLength},
    {"cameraFNumber", &RICameraInfo::fNumber},
};

// Compared whole and with case, so "Name" would pass as an extra attribute while "name" does not.
constexpr std::string_view kStructuralAttributes[] = {
    "displayWindow",
    "dataWindow",
    "pixelAspectRatio",
    "screenWindowCenter",
    "screenWindowWidth",
    "lineOrder",
    "compression",
    "channels",
    "name",
    "type",
    "view",
    "version",
    "chunkCount",
    "tiles",
    "preview",
};

/// The primaries and the white point of ACEScg.
const Imf::Chromaticities kAp1Chromaticities({0.713f, 0.293f}, {0.165f, 0.830f}, {0.128f, 0.044f},
                                             {0.32168f, 0.33767f});

bool isNear(const Imath::V2f& a, const Imath::V2f& b)
{
    // Wide enough for values rounded to three digits, yet narrow enough to tell white points
    // apart: the Rec. 709 white has x = 0.3127, about 0.009 from the 0.32168 of AP1.
    constexpr float kTolerance = 1e-3f;
    return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance;
}

bool isNear(const Imf::Chromaticities& a, const Imf::Chromaticities& b)
{
    return isNear(a.red, b.red) && isNear(a.green, b.green) && isNear(a.blue, b.blue) &&
           isNear(a.white, b.white);
}

bool isCameraAttribute(std::string_view name)
{
    // The projection yields a `const char*`, but the other operand is a `string_view`, so the
    // texts are compared and not the addresses.
    return name == kCameraTransform || name == kCameraProjection ||
           std::ranges::count(kCameraFloats, name, &CameraFloat::name) > 0;
}

template <class T>
const RITypedAttribute<T>& withElements(const RIAttribute& attribute)
{
    // The cast is unchecked. Callers must have tested `getElementType()` for the same `T` first,
    // or the behaviour is undefined.
    return static_cast<const RITypedAttribute<T>&>(attribute);
}

ErrorChain writeArray(Imf::Header& header, const RIAttribute& attribute)
{
    const char* name = attribute.getName().ptr();
    switch (attribute.getElementType()) {
    case RIAttribute::ElementType::kFloat: {
        const auto values = withElements<float>(attribute).getValues();
        // `insert` throws for an empty name and for a name that the header already holds with
        // another type. With the same type it replaces the value.
        header.insert(name,
                      Imf::FloatVectorAttribute(Imf::FloatVector(values.begin(), values.end())));
        return {};
    }
    case RIAttribute::ElementType::kText: {
        Imf::StringVector texts;
        for (const CharString& text : withElements<CharString>(attribute).getValues())
            texts.push_back(text.toStdString());
        header.insert(name, Imf::StringVectorAttribute(texts));
        return {};
    }
    default:
        // Arrays of other element types, such as int and double, end here, although single values
        // of those types can be written.
        return makeError(kSetExtraAttributes, -1, "Invalid array attribute data type (%d)",
                         static_cast<int>(attribute.getElementType()));
    }
}

ErrorChain writeAttribute(Imf::Header& header, const RIAttribute& attribute)
{
    // Tested before the element type, because a float array and a single float share `kFloat` and
    // would otherwise take the same branch below.
    if (attribute.getKind() == RIAttribute::Kind::kArray)
        return writeArray(header, attribute);

    ExrHeaderWrapper wrapper(header);
    switch (attribute.getElementType()) {
    case RIAttribute::ElementType::kInt:
        return addTypedAttribute(wrapper, withElements<int>(attribute));
    case RIAttribute::ElementType::kFloat:
        return addTypedAttribute(wrapper, withElements<float>(attribute));
    case RIAttribute::ElementType::kDouble:
        return addTypedAttribute(wrapper, withElements<double>(attribute));
    case RIAttribute::ElementType::kText:
        // Text elements in an attribute of another kind leave the switch here and get the error
        // below it.
        if (attribute.getKind() != RIAttribute::Kind::kText)
            break;

        // A text attribute has to hold at least one value, since `front` does not check for an
        // empty list.
        wrapper.insertString(attribute.getName(),
                             withElements<CharString>(attribute).getValues().front());
        return {};
    }
    return makeError(kSetExtraAttributes, -1, "Invalid attribute data type (%d)",
                     static_cast<int>(attribute.getElementType()));
}

} // namespace

// Inserts 2 + 9 = 11 attributes whatever their values, which is the complete set that
// `readExrCameraInfo` demands.
void writeExrCameraInfo(Imf::Header& header, const RICameraInfo& camera)
{
    ExrHeaderWrapper wrapper(header);
    wrapper.insertFloatValues(kCameraTransform, camera.transform);
    wrapper.insertInt(kCameraProjection, camera.projection);
    for (const auto& [name, field] : kCameraFloats)
        wrapper.insertFloat(name, camera.*field);
}

void writeExrRendererInfo(Imf::Header& header, const TUtils::StringMap& rendererInfo)
{
    ExrHeaderWrapper wrapper(header);
    for (const auto& [key, value] : rendererInfo)
        wrapper.insertString(std::string(kRendererInfoPrefix) + key.ptr(), value);
}

ErrorChain writeExrAttributeList(Imf::Header& header, const RIAttributeList& attributes)
{
    for (const auto& attribute : attributes) {
        // Wrapped in a lambda so that `catchExceptions` covers both a returned error and an
        // exception from `insert`; one branch then adds the attribute's name.
        const auto write = [&] { return writeAttribute(header, *attribute); };
        if (auto error = catchExceptions(kSetExtraAttributes, "", write)) {
            return wrapError(std::move(error), kSetExtraAttributes, -1,
                             "Error writing attribute %s", attribute->getName().ptr());
        }
    }
    return {};
}

bool readExrCameraInfo(const Imf::Header& header, RICameraInfo& camera)
{
    const auto* transform = header.findTypedAttribute<Imf::M44fAttribute>(kCameraTransform);
    const auto* projection = header.findTypedAttribute<Imf::IntAttribute>(kCameraProjection);
    if (!transform || !projection)
        return false;

    // Filled apart from `camera`, so that a missing attribute found halfway through the loop
    // leaves the caller's record as it was.
    RICameraInfo found;
    // `x` is a 4 x 4 array of floats stored row by row, 64 bytes in one block. `transform` must
    // have the same layout and be no larger.
    std::memcpy(found.transform.data(), transform->value().x, sizeof found.transform);
    found.projection = projection->value();
    for (const auto& [name, field] : kCameraFloats) {
        // The result is null both for a missing name and for one of another type, so a float
        // stored as a double also means no camera.
        const auto* attribute = header.findTypedAttribute<Imf::FloatAttribute>(name);
        if (!attribute)
            return false;
        found.*field = attribute->value();
    }

    camera = found;
    return true;
}

void readExrExtraAttributes(const Imf::Header& header, TUtils::StringMap& rendererInfo,
                            RIAttributeList& attributes)
{
    for (auto entry = header.begin(); entry != header.end(); ++entry) {
        const std::string_view name = entry.name();
        if (!isExtraExrAttribute(name))
            continue;

        // A name that is just the prefix would leave an empty key, so it goes to the list like an
        // ordinary attribute. A longer one must hold a string; with another type it enters neither
        // collection.
        if (!name.starts_with(kRendererInfoPrefix) || name == kRendererInfoPrefix)
            attributes.add(importExrAttribute(entry.name(), entry.attribute()));
        else if (const auto* text = header.findTypedAttribute<Imf::StringAttribute>(entry.name()))
            rendererInfo.insert(CharString(name.substr(kRendererInfoPrefix.size())), text->value());
    }
}

int readExrColorSpace(const Imf::Header& header)
{
    // `hasChromaticities` has to come first, since `chromaticities` throws when the header has
    // none.
    const bool ap1 =
        Imf::hasChromaticities(header) && isNear(Imf::chromaticities(header), kAp1Chromaticities);
    return ap1 ? TUtils::kColorSpaceAcesCg : TUtils::kColorSpaceRaw;
}

void writeExrColorSpace(Imf::Header& header, int colorSpace)
{
    // Default-constructed chromaticities are those of Rec. 709. They are not near AP1, so a header
    // written for linear sRGB reads back as raw, and its values come through
    // `describeExrChromaticities` instead. For other colour spaces the header stays as it is.
    if (colorSpace == TUtils::kColorSpaceAcesCg)
        Imf::addChromaticities(header, kAp1Chromaticities);
    else if (colorSpace == TUtils::kColorSpaceLinearSrgb)
        Imf::addChromaticities(header, Imf::Chromaticities());
}

CharString describeExrChromaticities(const Imf::Header& header)
{
    if (!Imf::hasChromaticities(header) || readExrColorSpace(header) != TUtils::kColorSpaceRaw)
        return {};

    // Nine digits give every float back exactly.
    const platform::ClassicNumericLocale classicNumbers;
    const Imf::Chromaticities& c = Imf::chromaticities(header);
    // The locale object above has to live until this call is done: with a decimal comma, 0.64
    // would blend with the commas between the numbers. As a float, 0.64 prints as 0.639999986.
    return TUtils::formatString("chromaticities=(%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g)", c.red.x,
                                c.red.y, c.green.x, c.green.y, c.blue.x, c.blue.y, c.white.x,
                                c.white.y);
}

bool isExtraExrAttribute(std::string_view name)
{
    return !isCameraAttribute(name) && name != kChannelInfoAttribute &&
           std::ranges::count(kStructuralAttributes, name) == 0;
}

std::unique_ptr<RIAttribute> importExrAttribute(const char* name, const Imf::Attribute& attribute)
{
    // `TypeExc` alone becomes null; other exceptions go on to the caller.
    try {
        return fromExrAttribute(name, attribute);
    } catch (const Iex::TypeExc&) {
        return nullptr;
    }
}
