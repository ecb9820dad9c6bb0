// What the host's bucket generator asks in order to start buckets under the mouse.
#pragma once

/// Implemented and owned by the core. May be called from any thread.
class RegsGenCallback {
public:
    /// Whether the user wants the next buckets to start at the follow point.
    virtual bool isFollowMouseEnabled() const = 0;

    /// The point in image pixels: where the mouse last was, or where the user locked it. It may
    /// lie outside the image.
    virtual void getFollowPoint(int& x, int& y) const = 0;

protected:
    ~RegsGenCallback() = default;
};
