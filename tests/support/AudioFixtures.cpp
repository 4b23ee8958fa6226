#include "AudioFixtures.h"

#include <cmath>

namespace test
{
float sineAt (double frequency, double sampleRate, int64_t index) noexcept
{
    const auto cycles = std::fmod ((double) index * frequency / sampleRate, 1.0);
    return (float) (0.5 * std::sin (2.0 * M_PI * cycles));
}

float impulseAt (int64_t period, int64_t offset, int64_t index) noexcept
{
    const auto r = ((index - offset) % period + period) % period;
    return r == 0 ? 1.0f : 0.0f;
}

double measureFrequency (const float* data, int numSamples, double sampleRate) noexcept
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numSamples; ++i)
    {
        if (data[i - 1] < 0.0f && data[i] >= 0.0f)
        {
            const auto at = (i - 1) + data[i - 1] / (data[i - 1] - data[i]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

double centsBetween (double frequency, double reference) noexcept
{
    return 1200.0 * std::log2 (frequency / reference);
}
} // namespace test
