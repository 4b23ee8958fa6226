# Settings shared by every JUCE target of the project, so that the instrument and the
# test hosts compile JUCE the same way.
set (DRIFTWAVE_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set (DRIFTWAVE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Every .cpp/.h below these folders belongs to the instrument library.
set (DRIFTWAVE_SOURCE_DIRS ovk source)
