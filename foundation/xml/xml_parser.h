// The scanner behind `PXML`.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/xml/xml_node.h"

#include <string_view>
#include <vector>

namespace TUtils {

/// Appends the elements of `text` to `nodes`, below `parent`. `options` are those of `PXML`.
ErrorChain parseXml(std::string_view text, int parent, int options, std::vector<XmlNode>& nodes);

} // namespace TUtils
