// A small, strict XML reader that keeps a document as a flat array of elements.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/error_chain.h"
#include "foundation/xml/xml_node.h"

#include <vector>

class PStream;

/// Nodes are in the order of their opening tags. A failed parse keeps those read so far.
class PXML {
public:
    // Options: each turns one fault into an error.
    static constexpr int kCheckNestedTags = 0x01;     ///< A "<" inside a tag.
    static constexpr int kCheckClosingNames = 0x02;   ///< A leaf closed under another name.
    static constexpr int kCheckEndInsideTag = 0x04;   ///< The data ends inside a tag.
    static constexpr int kCheckSingleRoot = 0x08;     ///< A second root element.
    static constexpr int kCheckRootClosed = 0x10;     ///< The data ends inside an element.
    static constexpr int kCheckTagNames = 0x20;       ///< Punctuation or a leading digit in a name.
    static constexpr int kCheckAttributeNames = 0x40; ///< The same for an attribute.
    static constexpr int kStrict = 0x7F;

    /// No node: the parent of root elements, and the answer of a search that fails.
    static constexpr int kNoNode = -1;

    TUtils::ErrorChain ParseFileStrict(TUtils::TextRef path, int options);

    /// Adds the stream's elements below `parent`. Opens the stream if need be and closes it.
    TUtils::ErrorChain ParseAndInsertStreamStrict(PStream& stream, int parent, int options);

    /// Follows a path such as "look/LUT" through the nodes after `start`, beginning among its
    /// siblings. Appends the node of each component to `indices`, when given.
    int findNode(const char* path, int start = kNoNode,
                 TUtils::Table<int>* indices = nullptr) const;

    /// The first child of `parent` called `name` with an index above `after`.
    int findNextSibling(int parent, const char* name, int after = kNoNode) const;

    int getNodeCount() const { return static_cast<int>(nodes.size()); }
    const TUtils::XmlNode& getNode(int index) const { return nodes[index]; }

private:
    std::vector<TUtils::XmlNode> nodes;
};
