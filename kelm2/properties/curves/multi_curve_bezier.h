// The value of a curve property: a master curve and one for each of red, green and blue.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/properties/curves/bezier_base_control.h"
#include "kelm2/properties/curves/curve_histogram.h"
#include "kelm2/properties/curves/curve_spline.h"

#include <array>
#include <cstdint>

namespace kelm {

/// Channel i is curve i of the list. A file may bring further curves, which are only carried along.
///
/// The operations take the set's lock, but what the getters point at is safe from other threads
/// only under `lockCurves`.
class MultiCurveBezier : public TUtils::Bezier::BezierBaseControl {
public:
    using BezierFunction = TUtils::Bezier::BezierFunction;

    static constexpr int kMaster = 0;
    static constexpr int kRed = 1;
    static constexpr int kGreen = 2;
    static constexpr int kBlue = 3;
    static constexpr int kChannelCount = 4;
    static constexpr int kAllChannels = 4;

    /// Four default curves.
    MultiCurveBezier();

    /// Unlike `copyFrom`, these copy the splines and histograms too.
    MultiCurveBezier(const MultiCurveBezier& other);
    MultiCurveBezier& operator=(const MultiCurveBezier& other);

    /// Also the channel's JSON key; "unknown" for an index that is no channel.
    static const char* getChannelName(int channel);

    /// `kChannelCount` for anything but a channel curve of this set.
    int getChannelIndex(const BezierFunction* curve) const;

    static const BezierFunction& getDefaultCurve();

    /// Compares the points byte for byte, their selection included. False when either is null.
    static bool curvesEqual(const BezierFunction* a, const BezierFunction* b);

    /// Of one channel or of `kAllChannels`.
    bool isChannelDefault(int channel) const;

    /// Bit i is set when channel i is not default.
    std::uint32_t getModifiedChannelsMask() const;

    /// Resets one channel or `kAllChannels`, and rebuilds the splines.
    void resetChannel(int channel);
    void resetCurve(BezierFunction& curve) const;

    /// Copies the curves and shares the editor's state. Splines and histograms stay.
    void copyFrom(const MultiCurveBezier& other);
    void copyHistograms(const MultiCurveBezier& other);

    /// `kAllChannels` reads as the master.
    CurveHistogram& getHistogram(int channel);
    const CurveHistogram& getHistogram(int channel) const;
    const CurveSpline& getSpline(int channel) const;

    /// Rebuilds the spline and the automatic handles of a channel curve, or of all four for null.
    /// Every edit that moves a point ends with this.
    void updateTangents(const BezierFunction* curve = nullptr);

    /// Bytes that the curve editor leaves here to find them again.
    SharedArray<std::uint8_t> getUiState() const;
    void setUiState(SharedArray<std::uint8_t> state);

    /// The `format` "acv", in lower case, selects the ACV form, and any other the native one. A
    /// closed stream is opened. A load that fails on the data leaves four default channels.
    ErrorChain serialize(PStream& stream, bool seekToStart, TextRef format = {}) const;
    ErrorChain serializeLoad(PStream& stream, bool seekToStart, TextRef format = {});

    /// The extension is the format. A save that fails leaves an existing file as it was.
    ErrorChain saveToFile(TextRef path) const;
    ErrorChain loadFromFile(TextRef path);

private:
    void padWithDefaultCurves();
    void rebuildSplines();

    SharedArray<std::uint8_t> uiState;
    std::array<CurveSpline, kChannelCount> splines;
    std::array<CurveHistogram, kChannelCount> histograms;
};

} // namespace kelm
