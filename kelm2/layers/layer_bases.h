// The root, the plain folder, and the bases that the other layer classes share.
#pragma once

#include "kelm2/layers/color/blend_mode.h"
#include "kelm2/layers/layer.h"

namespace kelm {

/// The invisible top of the tree, which holds the display correction.
class LayerRoot final : public Layer {
public:
    explicit LayerRoot(LayerManager& manager) : Layer(manager, "") {}

    LayerKind getKind() const override { return LayerKind::Root; }
    const char* getClassId() const override { return layer_class::kRoot; }
};

/// A layer whose result is blended onto the image below it, by "opacity" and "blend_mode".
class LayerWithBlendBase : public Layer {
public:
    LayerWithBlendBase(LayerManager& manager, const CharString& name);

    bool hasBlending() const override { return true; }
    void removeAllProperties() override;
    void createProperties() override;

    float getOpacity() const { return opacity; }

    /// A file may bring a value that names no mode.
    BlendMode getBlendMode() const { return static_cast<BlendMode>(blendMode.load()); }

    void setOpacity(float value) { opacityProperty->setValue(value); }
    void setBlendMode(BlendMode mode) { blendModeProperty->setValue(static_cast<int>(mode)); }

    PropertyFloat* getOpacityProperty() const { return opacityProperty; }
    PropertyInt* getBlendModeProperty() const { return blendModeProperty; }

private:
    void addBlendProperties();

    std::atomic<float> opacity = 1.0f;
    std::atomic<int> blendMode = 0;

    PropertyFloat* opacityProperty = nullptr;
    PropertyInt* blendModeProperty = nullptr;
};

/// Blends the joint result of its children.
class LayerFolder : public LayerWithBlendBase {
public:
    using LayerWithBlendBase::LayerWithBlendBase;

    LayerKind getKind() const final { return LayerKind::Folder; }
    const char* getClassId() const override { return layer_class::kFolder; }
    int getIconId() const override { return kIconFolder; }
};

class LayerColorCorrectionBase : public LayerWithBlendBase {
public:
    using LayerWithBlendBase::LayerWithBlendBase;

    LayerKind getKind() const final { return LayerKind::ColorCorrection; }
};

/// Shows why a layer does not do what its settings ask, such as which file it cannot use, in a
/// row that is hidden while there is nothing to say. A new text is also logged, unless it is the
/// one that was logged last and no row has stopped showing it since.
void showProblem(PropertyString& row, const CharString& text);

} // namespace kelm
