// Tells the format of an image file from its first bytes.
#pragma once

#include "imagelib/image_loaders.h"

#include <optional>

std::optional<ImgTypeId> recogniseImageType(std::span<const std::uint8_t> head);
