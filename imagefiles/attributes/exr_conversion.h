// Converts between typed attributes and the attributes of an OpenEXR header.
#pragma once

#include "foundation/error_chain.h"
#include "imagefiles/attributes/exr_header_wrapper.h"
#include "imagefiles/attributes/ri_attribute.h"

#include <ImfForward.h>

#include <memory>

/// Writes a scalar, vector or matrix whose elements are `T`: int, float or double. An insert that
/// OpenEXR refuses is answered with its text and code -1.
template <class T>
TUtils::ErrorChain addTypedAttribute(ExrHeaderWrapper& header,
                                     const RITypedAttribute<T>& attribute);

/// The counterpart of an OpenEXR attribute, chosen by its type name; null for a type that has none.
/// Throws `Iex::TypeExc` when `attribute` is not of the type that it names.
std::unique_ptr<RIAttribute> fromExrAttribute(TUtils::CharString name,
                                              const Imf::Attribute& attribute);
