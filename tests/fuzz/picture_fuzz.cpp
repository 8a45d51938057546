// Pictures: a decoded picture is within the limits, premultiplied, and survives being encoded
// and decoded again pixel for pixel.
#include "engine/image.h"
#include "harnesses.h"

namespace fuzz {

void picture(const uint8_t* data, size_t size) {
    engine::Image image;
    std::string error;
    if (!engine::decodeImage(data, size, image, error, engine::kMaxPictureSide)) {
        // A refusal must leave no half-filled picture behind and must give a reason.
        FUZZ_CHECK("picture", image.empty() && !error.empty());
        return;
    }
    FUZZ_CHECK("picture", image.width >= 1 && image.width <= engine::kMaxPictureSide);
    FUZZ_CHECK("picture", image.height >= 1 && image.height <= engine::kMaxPictureSide);
    FUZZ_CHECK("picture", image.rgba.size() == size_t(image.width) * image.height * 4);
    // The size check above makes the length a multiple of four, so i + 3 stays in range; with
    // alpha 128, a colour byte of 129 aborts.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) FUZZ_CHECK("picture", image.rgba[i + c] <= image.rgba[i + 3]);

    std::vector<uint8_t> png;
    FUZZ_CHECK("picture", engine::encodePng(image, true, png, error));
    engine::Image again;
    // No side limit is passed, so the default one must admit whatever the first decode accepted.
    FUZZ_CHECK("picture", engine::decodeImage(png.data(), png.size(), again, error));
    FUZZ_CHECK("picture", again.width == image.width && again.height == image.height);
    // Exact equality, with no tolerance for rounding in the alpha conversion.
    FUZZ_CHECK("picture", again.rgba == image.rgba);
}

} // namespace fuzz
