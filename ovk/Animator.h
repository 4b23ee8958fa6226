#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ovk
{
/** The one 20 ms clock of the editor's small animations. Each component registers a step that
    moves its own value and repaints; a step that returns false, or whose component is gone, is
    dropped. Message thread only, apart from getInstance.
*/
class Animator : public std::enable_shared_from_this<Animator>, private juce::Timer
{
public:
    /** The shared animator; it lives while somebody holds the returned pointer. Thread-safe. */
    static std::shared_ptr<Animator> getInstance();

    Animator();
    ~Animator() override;

    /** Stores, or replaces, the one step of component. A step may call this and removeAnimation;
        such changes take effect after the current tick. */
    void addAnimation (juce::Component* component, std::function<bool()> step);
    void removeAnimation (juce::Component* component);

    /** Removes the steps of ancestor and of every component inside it. */
    void removeAnimationsWithin (const juce::Component& ancestor);

private:
    struct Entry
    {
        juce::WeakReference<juce::Component> component;
        std::function<bool()> step;
    };

    struct Change
    {
        juce::Component* component;
        bool remove;
        Entry entry;
    };

    void timerCallback() override;
    void apply (Change change);

    std::unordered_map<juce::Component*, Entry> animations;
    std::vector<Change> changesDuringTick;
    bool ticking = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Animator)
};
} // namespace ovk
