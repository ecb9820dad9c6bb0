// One element of an XML document.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TUtils {

struct XmlAttribute {
    std::string name;
    std::string value; ///< With entities decoded.
};

struct XmlNode {
    std::vector<XmlAttribute> attributes;

    /// Trimmed, with entities decoded. An element with children has none.
    std::optional<std::string> text;

    std::string name;
    int index = 0;
    int parent = -1; ///< -1 for a root element.
};

} // namespace TUtils
