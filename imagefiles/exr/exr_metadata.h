// The camera, the renderer information and the extra attributes in an OpenEXR header.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/error_chain.h"
#include "imagefiles/attributes/ri_attribute.h"
#include "imagefiles/image_records.h"

#include <ImfForward.h>

#include <memory>
#include <string_view>

// These two let the exception of a refused insert through.
void writeExrCameraInfo(Imf::Header& header, const RICameraInfo& camera);
void writeExrRendererInfo(Imf::Header& header, const TUtils::StringMap& rendererInfo);

/// Stops at the first attribute that fails; those before it stay in the header.
TUtils::ErrorChain writeExrAttributeList(Imf::Header& header, const RIAttributeList& attributes);

/// False, with `camera` untouched, unless all eleven attributes are there with their own types.
bool readExrCameraInfo(const Imf::Header& header, RICameraInfo& camera);

/// Adds what the header says about the renderer to `rendererInfo`, and every other extra attribute
/// that has a counterpart to `attributes`.
void readExrExtraAttributes(const Imf::Header& header, TUtils::StringMap& rendererInfo,
                            RIAttributeList& attributes);

/// The colour space that the header's chromaticities name: ACEScg for the primaries and white of
/// AP1. `TUtils::kColorSpaceRaw` without chromaticities and for any others, which a reader takes
/// as what the image holds.
int readExrColorSpace(const Imf::Header& header);

/// Gives the header the chromaticities of an image in `colorSpace`: AP1 for ACEScg, Rec. 709 for
/// linear sRGB. A raw image has none.
void writeExrColorSpace(Imf::Header& header, int colorSpace);

/// The extra-attribute item, `chromaticities=(...)`, that carries the header's chromaticities where
/// `readExrColorSpace` names no colour space for them, so that a file written from the image has
/// them again. Null without chromaticities and for those of a colour space.
TUtils::CharString describeExrChromaticities(const Imf::Header& header);

/// False for OpenEXR's structural attributes, the camera's and the channel information.
bool isExtraExrAttribute(std::string_view name);

/// Null for a type without a counterpart, and for an attribute that is not of the type it names.
std::unique_ptr<RIAttribute> importExrAttribute(const char* name, const Imf::Attribute& attribute);
