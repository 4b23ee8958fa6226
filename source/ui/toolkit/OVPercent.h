#pragma once

/** (size x percent) / 100 in single precision, truncated toward zero: how every layout of the
    editor takes its shares of a width or a height. */
inline int percentOf (int size, float percent) noexcept
{
    return (int) ((float) size * percent / 100.0f);
}
