// Where the source folder and the post effect that computes its image find each other.
#pragma once

#include <atomic>

namespace kelm {

class SourceFolder;

/// What a source folder asks of the effect that hands its image to the host's post effects.
class SourceEffect {
public:
    /// The folder's result has changed since the host last ran the effect.
    virtual void markChanged() = 0;

    /// Asks for another run of the host's post effects.
    virtual void requestUpdate() = 0;

protected:
    ~SourceEffect() = default;
};

/// The layer manager's, so it outlives both sides: the effect is destroyed before the folders, and
/// during a preview two trees have a folder each.
class SourceEffectLink {
public:
    /// Null while there is no effect.
    SourceEffect* getEffect() const { return effect; }
    void setEffect(SourceEffect* newEffect) { effect = newEffect; }

    /// The folder of the current tree, or null. It stays alive under the layer manager's lock.
    SourceFolder* getFolder() const { return folder; }
    void linkFolder(SourceFolder& newFolder) { folder = &newFolder; }

    /// Leaves another folder's link alone.
    void unlinkFolder(SourceFolder& oldFolder)
    {
        SourceFolder* expected = &oldFolder;
        folder.compare_exchange_strong(expected, nullptr);
    }

private:
    std::atomic<SourceEffect*> effect = nullptr;
    std::atomic<SourceFolder*> folder = nullptr;
};

} // namespace kelm
