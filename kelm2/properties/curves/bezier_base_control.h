// An ordered list of curves under one lock, and its two file forms.
#pragma once

#include "foundation/error_chain.h"
#include "kelm2/properties/curves/bezier_function.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelm {

inline constexpr std::int32_t BEZIER_SET_MAGIC = 137531;
inline constexpr std::int32_t BEZIER_CURVE_MAGIC = 1313131313;

} // namespace kelm

namespace TUtils::Bezier {

/// Operations that change or copy the list take the lock. Whoever reads or edits a curve while
/// another thread may use the list holds `lockCurves` itself.
///
/// Copying, resetting and reading assign in place, so that pointers to the curves stay good.
class BezierBaseControl {
public:
    BezierBaseControl() = default;
    BezierBaseControl(const BezierBaseControl&) = delete;
    BezierBaseControl& operator=(const BezierBaseControl&) = delete;
    virtual ~BezierBaseControl() = default;

    /// Appends a default curve and answers its index.
    int addCurve();
    void removeCurve(int index);
    void clearCurves();

    /// Null for an index out of range.
    BezierFunction* getCurve(int index);
    const BezierFunction* getCurve(int index) const;
    int getCurveCount() const { return static_cast<int>(curves.size()); }

    /// -1 when there is none.
    int getActiveCurve() const { return activeCurve; }
    void setActiveCurve(int index) { activeCurve = getCurve(index) ? index : -1; }

    /// Deep copies of the other's curves, and its active curve.
    void copyFrom(const BezierBaseControl& other);

    /// A writer answers the stream's failure. A reader that fails leaves the list and the stream's
    /// position as they were.
    ErrorChain writeNative(PStream& stream) const;
    bool readNative(PStream& stream);

    /// Each curve goes out as at most 16 samples; a curve of more points than that is refused.
    ErrorChain writeAcv(PStream& stream) const;
    /// `problem` says why a file is refused.
    bool readAcv(PStream& stream, std::string& problem);

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockCurves() const
    {
        return std::unique_lock(lock);
    }

protected:
    void replaceCurves(std::vector<BezierFunction> newCurves);

    mutable std::recursive_mutex lock;

private:
    std::vector<std::unique_ptr<BezierFunction>> curves;
    int activeCurve = -1;
};

} // namespace TUtils::Bezier
