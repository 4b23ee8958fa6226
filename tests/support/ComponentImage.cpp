/*
 * Paints components into images in memory, saves those as PNG files and compares single pixels, so
 * that a component's look can be tested without a window.
 */
#include "ComponentImage.h"

namespace test
{
juce::Image paintToImage (juce::Component& component)
{
    // A component without a size still gets a 1 x 1 image; the image starts out transparent, so
    // unpainted areas keep alpha 0.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::File saveLook (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("looks");
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    // The stream would otherwise append the new picture after the old one's bytes.
    file.deleteFile();

    if (juce::FileOutputStream stream (file); stream.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, stream);

    return file;
}

bool pixelIs (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance)
{
    const auto p = image.getPixelAt (x, y);
    const auto near = [tolerance] (int a, int b)
    { return std::abs (a - b) <= tolerance; };
    // With tolerance 2, a red of 100 accepts 98 to 102.
    return near (p.getRed(), colour.getRed()) && near (p.getGreen(), colour.getGreen())
           && near (p.getBlue(), colour.getBlue()) && near (p.getAlpha(), colour.getAlpha());
}
} // namespace test
