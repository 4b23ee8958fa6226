#include "StackBlur.h"

#include <vector>

namespace ovk
{
namespace
{
/** The algorithm's multiply-and-shift pair that divides by (radius + 1)^2: the first shift that
    gives a multiplier above 256, and the multiplier rounded up, as its published tables hold. */
struct Divider
{
    explicit Divider (int radius)
    {
        const auto divisor = (uint64_t) (radius + 1) * (uint64_t) (radius + 1);

        while (((uint64_t) 1 << shift) <= 256 * divisor)
            ++shift;

        multiplier = (uint32_t) ((((uint64_t) 1 << shift) + divisor - 1) / divisor);
    }

    uint32_t multiplier = 0;
    uint32_t shift = 0;
};

template <typename Product>
inline uint8_t divided (uint32_t sum, const Divider& d) noexcept
{
    return (uint8_t) (((Product) sum * (Product) d.multiplier) >> d.shift);
}

// Both passes keep three running sums per channel: the weighted sum around the centre, the plain
// sum of the radius + 1 pixels ahead of it and that of the radius + 1 up to it. Stepping on adds
// the pixel that enters ahead and drops the one that leaves behind.

template <typename Product>
void blurRows (juce::Image::BitmapData& data, int radius, const Divider& d)
{
    const auto width = data.width;
    const auto height = data.height;
    const auto channels = data.pixelStride;
    std::vector<uint8_t> line ((size_t) (width + 2 * radius + 3) * (size_t) channels);

    for (int y = 0; y < height; ++y)
    {
        auto* row = data.getLinePointer (y);

        // The row with copies of its edge pixels on each side, as far as the sums reach.
        for (int x = -radius - 1; x < width + radius + 2; ++x)
        {
            const auto* source = row + juce::jlimit (0, width - 1, x) * channels;
            std::copy (source, source + channels, line.data() + (size_t) (x + radius + 1) * (size_t) channels);
        }

        for (int c = 0; c < channels; ++c)
        {
            const auto* in = line.data() + (size_t) (radius + 1) * (size_t) channels + (size_t) c;
            uint32_t sum = 0, ahead = 0, behind = 0;

            for (int k = -radius; k <= radius; ++k)
                sum += (uint32_t) (radius + 1 - std::abs (k)) * in[k * channels];

            for (int k = 1; k <= radius + 1; ++k)
                ahead += in[k * channels];

            for (int k = -radius; k <= 0; ++k)
                behind += in[k * channels];

            auto* out = row + c;

            for (int x = 0; x < width; ++x)
            {
                out[x * channels] = divided<Product> (sum, d);
                sum += ahead - behind;
                const auto* p = in + x * channels;
                ahead += (uint32_t) p[(radius + 2) * channels] - p[channels];
                behind += (uint32_t) p[channels] - p[-radius * channels];
            }
        }
    }
}

// The columns side by side, row after row, so that memory is read in order; `original` keeps the
// last radius + 1 input rows, which the output overwrites.
template <typename Product>
void blurColumns (juce::Image::BitmapData& data, int radius, const Divider& d)
{
    const auto width = data.width;
    const auto height = data.height;
    const auto bytes = (size_t) width * (size_t) data.pixelStride;
    const auto keep = (size_t) radius + 1;
    std::vector<uint32_t> sum (bytes, 0), ahead (bytes, 0), behind (bytes, 0);
    std::vector<uint8_t> original (keep * bytes);

    const auto rowAt = [&] (int y)
    { return data.getLinePointer (juce::jlimit (0, height - 1, y)); };

    for (int k = -radius; k <= radius + 1; ++k)
    {
        const auto* r = rowAt (k);
        const auto weight = (uint32_t) (radius + 1 - std::abs (k));

        for (size_t i = 0; i < bytes; ++i)
        {
            if (k <= radius)
                sum[i] += weight * r[i];

            if (k >= 1)
                ahead[i] += r[i];
            else
                behind[i] += r[i];
        }
    }

    for (int y = 0; y < height; ++y)
    {
        auto* out = data.getLinePointer (y);
        auto* saved = original.data() + (size_t) y % keep * bytes;
        std::copy (out, out + bytes, saved);

        const auto* next = rowAt (y + 1);
        const auto* entering = rowAt (y + radius + 2);
        const auto* leaving = original.data() + (size_t) juce::jmax (0, y - radius) % keep * bytes;

        for (size_t i = 0; i < bytes; ++i)
        {
            out[i] = divided<Product> (sum[i], d);
            sum[i] += ahead[i] - behind[i];
            ahead[i] += (uint32_t) entering[i] - next[i];
            behind[i] += (uint32_t) next[i] - leaving[i];
        }
    }
}

template <typename Product>
void blur (juce::Image::BitmapData& data, int radius, const Divider& d)
{
    blurRows<Product> (data, radius, d);
    blurColumns<Product> (data, radius, d);
}
} // namespace

void stackBlur (juce::Image& image, int radius)
{
    if (radius < 1 || ! image.isValid())
        return;

    radius = juce::jmin (radius, 254);
    const Divider d (radius);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    // The largest weighted sum is 255 x (radius + 1)^2; small radii keep the product in 32 bits.
    const auto largest = (uint64_t) 255 * (uint64_t) (radius + 1) * (uint64_t) (radius + 1) * d.multiplier;

    if (largest <= 0xFFFFFFFFull)
        blur<uint32_t> (data, radius, d);
    else
        blur<uint64_t> (data, radius, d);
}
} // namespace ovk
