// Composes the layers of a PSD file.
#pragma once

#include "imagelib/psd/psd_picture.h"

// Both answer a picture of the image's size, and throw `ReadFailed` when there is no such name.
// What is named is shown even when it is hidden. They use up the records of `psd`.

/// A top-level group with everything in it, over transparency.
PSDPicture composePSDGroup(PSDFile& psd, const PSDName& name);

/// A layer at any level with the layers that are clipped to it. The merged image stands in for a
/// layer that reaches beyond the image.
PSDPicture composePSDSingleLayer(PSDFile& psd, const PSDName& name);
