#include "StackBlur.h"

#include <type_traits>
#include <vector>

// The inner loops run over whole lines of bytes and vectorise; where the processor has AVX2
// they take it, chosen once when the program loads. The choice is made by a resolver that runs
// before a sanitizer's runtime is ready and dies there, so sanitized builds keep the plain loops.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define OVK_SANITIZED 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define OVK_SANITIZED 1
    #endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(OVK_SANITIZED)
    #define OVK_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
    #define OVK_WIDE_VECTORS
#endif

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

    // Sums are held in 16 bits while 255 x (radius + 1)^2 fits, which doubles the lanes per
    // instruction; the product with the multiplier then fits 32 bits.
    template <typename Sum>
    using ProductOf = std::conditional_t<std::is_same_v<Sum, uint16_t>, uint32_t, uint64_t>;

    // Bytes alias everything: without the restrict promises every store would reload the sums.
    template <typename Sum>
    OVK_WIDE_VECTORS void addWeighted (Sum* __restrict sum, const uint8_t* __restrict in, size_t count, Sum weight) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            sum[i] = (Sum) (sum[i] + weight * in[i]);
    }

    template <typename Sum>
    OVK_WIDE_VECTORS void divideInto (uint8_t* __restrict out, const Sum* __restrict sum, size_t count, uint32_t multiplier, uint32_t shift) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = (uint8_t) (((ProductOf<Sum>) sum[i] * multiplier) >> shift);
    }

    /** One row step of the running sums: the weighted sum around the centre, the plain sum of the
        radius + 1 pixels ahead of it and that of the radius + 1 up to it. Stepping on adds the
        pixel that enters ahead and drops the one that leaves behind. */
    template <typename Sum>
    OVK_WIDE_VECTORS void stepRow (uint8_t* __restrict out, Sum* __restrict sum, Sum* __restrict ahead, Sum* __restrict behind, const uint8_t* __restrict next, const uint8_t* __restrict entering, const uint8_t* __restrict leaving, size_t count, uint32_t multiplier, uint32_t shift) noexcept
    {
        for (size_t i = 0; i < count; ++i)
        {
            out[i] = (uint8_t) (((ProductOf<Sum>) sum[i] * multiplier) >> shift);
            sum[i] = (Sum) (sum[i] + ahead[i] - behind[i]);
            ahead[i] = (Sum) (ahead[i] + entering[i] - next[i]);
            behind[i] = (Sum) (behind[i] + next[i] - leaving[i]);
        }
    }

    /** Each row on its own: the row with copies of its edge pixels on both sides, weighted tap by
        tap over the whole row, so that every tap is one vector loop. */
    template <typename Sum>
    void blurRows (juce::Image::BitmapData& data, int radius, const Divider& d)
    {
        const auto channels = (size_t) data.pixelStride;
        const auto width = (size_t) data.width;
        const auto bytes = width * channels;
        const auto edge = (size_t) radius * channels;
        std::vector<uint8_t> line (bytes + 2 * edge);
        std::vector<Sum> sum (bytes);

        for (int y = 0; y < data.height; ++y)
        {
            auto* row = data.getLinePointer (y);

            for (size_t x = 0; x < (size_t) radius; ++x)
            {
                std::copy (row, row + channels, line.begin() + (std::ptrdiff_t) (x * channels));
                std::copy (row + bytes - channels, row + bytes, line.begin() + (std::ptrdiff_t) (edge + bytes + x * channels));
            }

            std::copy (row, row + bytes, line.begin() + (std::ptrdiff_t) edge);
            std::fill (sum.begin(), sum.end(), (Sum) 0);

            for (int k = -radius; k <= radius; ++k)
                addWeighted<Sum> (sum.data(), line.data() + (std::ptrdiff_t) (k + radius) * (std::ptrdiff_t) channels, bytes, (Sum) (radius + 1 - std::abs (k)));

            divideInto<Sum> (row, sum.data(), bytes, d.multiplier, d.shift);
        }
    }

    /** The columns side by side, row after row, so that memory is read in order; `original` keeps
        the last radius + 1 input rows, which the output overwrites. */
    template <typename Sum>
    void blurColumns (juce::Image::BitmapData& data, int radius, const Divider& d)
    {
        const auto height = data.height;
        const auto bytes = (size_t) data.width * (size_t) data.pixelStride;
        const auto keep = (size_t) radius + 1;
        std::vector<Sum> sum (bytes, 0), ahead (bytes, 0), behind (bytes, 0);
        std::vector<uint8_t> original (keep * bytes);

        const auto rowAt = [&] (int y)
        { return data.getLinePointer (juce::jlimit (0, height - 1, y)); };

        for (int k = -radius; k <= radius + 1; ++k)
        {
            const auto* r = rowAt (k);

            if (k <= radius)
                addWeighted<Sum> (sum.data(), r, bytes, (Sum) (radius + 1 - std::abs (k)));

            addWeighted<Sum> (k >= 1 ? ahead.data() : behind.data(), r, bytes, (Sum) 1);
        }

        for (int y = 0; y < height - 1; ++y)
        {
            auto* out = data.getLinePointer (y);
            std::copy (out, out + bytes, original.begin() + (std::ptrdiff_t) ((size_t) y % keep * bytes));
            const auto* leaving = original.data() + (size_t) juce::jmax (0, y - radius) % keep * bytes;
            stepRow<Sum> (out, sum.data(), ahead.data(), behind.data(), rowAt (y + 1), rowAt (y + radius + 2), leaving, bytes, d.multiplier, d.shift);
        }

        divideInto<Sum> (data.getLinePointer (height - 1), sum.data(), bytes, d.multiplier, d.shift);
    }

    template <typename Sum>
    void blur (juce::Image::BitmapData& data, int radius, const Divider& d)
    {
        blurRows<Sum> (data, radius, d);
        blurColumns<Sum> (data, radius, d);
    }
} // namespace

void stackBlur (juce::Image& image, int radius)
{
    if (radius < 1 || ! image.isValid())
        return;

    radius = juce::jmin (radius, 254);
    const Divider d (radius);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    if (255 * (radius + 1) * (radius + 1) <= 0xFFFF)
        blur<uint16_t> (data, radius, d);
    else
        blur<uint32_t> (data, radius, d);
}
} // namespace ovk
