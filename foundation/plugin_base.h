// Objects that hand out optional interfaces by a number shared with the host.
#pragma once

#include <cstdint>

class PluginBase;

using InterfaceID = std::uint64_t;

constexpr InterfaceID kPixelBufferInterfaceID = 2005120901;
constexpr InterfaceID kWriterExtraSettingsInterfaceID = 2007020801;
constexpr InterfaceID kRawImageSettingsInterfaceID = 2010081801;
constexpr InterfaceID kChannelDrawingModeInterfaceID = 2010110401;
constexpr InterfaceID kWriterFurtherSettingsInterfaceID = 2015111116;
constexpr InterfaceID kUIAccessInterfaceID = 2019071501;
constexpr InterfaceID kSceneTransferInterfaceID = 2019100201;
constexpr InterfaceID kColorMappingChannelSettingsInterfaceID = 201509031756;

/// One optional ability of a `PluginBase`.
class PluginInterface {
public:
    virtual ~PluginInterface() = default;

    virtual InterfaceID getInterfaceID() = 0;

    /// The object that carries this interface; may be null.
    virtual PluginBase* getPlugin() = 0;

    /// The interface's name, or null when it has none.
    virtual const char* getInterfaceName() { return nullptr; }

    /// Reports this interface to `PluginBase::onInterfaceNotify` of `getPlugin()`.
    virtual void notifyPlugin();
};

/// An object with a list of interfaces. Several threads may ask at once while the list does not
/// change. An object that is itself an interface overrides `getInterface` and answers with itself.
class PluginBase {
public:
    PluginBase() = default;

    /// Interfaces belong to one object: a copy starts without any, and assignment keeps its own.
    PluginBase(const PluginBase&) {}
    PluginBase& operator=(const PluginBase&) { return *this; }

    /// Calls `notifyPlugin` on the owned interfaces, oldest first. It deletes none of them.
    virtual ~PluginBase();

    /// The newest interface with this id, or null.
    virtual PluginInterface* getInterface(InterfaceID id);

    /// Where an interface reports to its owner, who may free it here.
    virtual void onInterfaceNotify(PluginInterface*) {}

    /// An interface that is not `owned` must outlive this object or be removed first. False when
    /// there is no memory.
    virtual bool addInterface(PluginInterface* pluginInterface, bool owned);

    /// Removes the newest entry of the interface without touching it. False when there is none.
    virtual bool removeInterface(PluginInterface* pluginInterface);

private:
    struct Node;

    Node* head = nullptr; ///< The newest node.
};
