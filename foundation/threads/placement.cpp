#include "foundation/threads/placement.h"

namespace TUtils {

const platform::ProcessorSet* chooseNode(std::span<const platform::ProcessorSet> nodes,
                                         int shareIndex)
{
    std::size_t processors = 0;
    int populatedNodes = 0;
    for (const auto& node : nodes) {
        processors += node.size();
        populatedNodes += node.empty() ? 0 : 1;
    }
    if (populatedNodes < 2)
        return nullptr;

    std::size_t position = shareIndex % processors;
    auto node = nodes.begin();
    for (; position >= node->size(); ++node)
        position -= node->size();
    return &*node;
}

} // namespace TUtils
