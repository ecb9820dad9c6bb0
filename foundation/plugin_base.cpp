#include "foundation/plugin_base.h"

#include <memory>
#include <new>
#include <utility>

struct PluginBase::Node {
    PluginInterface* pluginInterface;
    bool owned;
    Node* next; ///< The next older node.
};

void PluginInterface::notifyPlugin()
{
    if (PluginBase* const plugin = getPlugin())
        plugin->onInterfaceNotify(this);
}

PluginBase::~PluginBase()
{
    // Each node leaves the list before its interface is told, since the owner may call back.
    while (head) {
        Node** oldest = &head;
        while ((*oldest)->next)
            oldest = &(*oldest)->next;

        const std::unique_ptr<Node> node(std::exchange(*oldest, nullptr));
        if (node->owned && node->pluginInterface)
            node->pluginInterface->notifyPlugin();
    }
}

PluginInterface* PluginBase::getInterface(InterfaceID id)
{
    for (const Node* node = head; node; node = node->next) {
        if (node->pluginInterface && node->pluginInterface->getInterfaceID() == id)
            return node->pluginInterface;
    }
    return nullptr;
}

bool PluginBase::addInterface(PluginInterface* pluginInterface, bool owned)
{
    Node* const node = new (std::nothrow) Node{pluginInterface, owned, head};
    if (node)
        head = node;
    return node != nullptr;
}

bool PluginBase::removeInterface(PluginInterface* pluginInterface)
{
    for (Node** link = &head; *link; link = &(*link)->next) {
        if ((*link)->pluginInterface == pluginInterface) {
            const std::unique_ptr<Node> node(std::exchange(*link, (*link)->next));
            return true;
        }
    }
    return false;
}
