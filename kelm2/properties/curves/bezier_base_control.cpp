/*
 * Keeps a list of heap-allocated curves and the index of the active one. Bulk changes go through
 * replaceCurves, which assigns into the existing objects. The lock is recursive, so methods that
 * hold it can call one another.
 */
#include "kelm2/properties/curves/bezier_base_control.h"

#include <utility>

namespace TUtils::Bezier {

int BezierBaseControl::addCurve()
{
    const std::scoped_lock guard(lock);
    curves.push_back(std::make_unique<BezierFunction>());
    return getCurveCount() - 1;
}

void BezierBaseControl::removeCurve(int index)
{
    const std::scoped_lock guard(lock);
    if (!getCurve(index))
        return;

    curves.erase(curves.begin() + index);
    // The active index follows its curve: with curve 3 active, removing curve 1 makes it 2.
    if (activeCurve == index)
        activeCurve = -1;
    else if (activeCurve > index)
        --activeCurve;
}

void BezierBaseControl::clearCurves()
{
    replaceCurves({});
}

BezierFunction* BezierBaseControl::getCurve(int index)
{
    return index >= 0 && index < getCurveCount() ? curves[index].get() : nullptr;
}

const BezierFunction* BezierBaseControl::getCurve(int index) const
{
    return index >= 0 && index < getCurveCount() ? curves[index].get() : nullptr;
}

void BezierBaseControl::copyFrom(const BezierBaseControl& other)
{
    if (&other == this)
        return;

    // Takes both locks in one step, so that two threads copying in opposite directions do not
    // block each other for good.
    const std::scoped_lock guard(lock, other.lock);
    std::vector<BezierFunction> copies;
    for (const auto& curve : other.curves)
        copies.push_back(*curve);

    replaceCurves(std::move(copies));
    // Set last, because replaceCurves resets it to -1.
    activeCurve = other.activeCurve;
}

void BezierBaseControl::replaceCurves(std::vector<BezierFunction> newCurves)
{
    const std::scoped_lock guard(lock);
    while (curves.size() < newCurves.size())
        addCurve();
    curves.resize(newCurves.size());

    for (std::size_t i = 0; i < curves.size(); ++i)
        *curves[i] = std::move(newCurves[i]);
    activeCurve = -1;
}

} // namespace TUtils::Bezier
