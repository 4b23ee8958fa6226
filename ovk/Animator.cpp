/*
 * Keeps one step per component in a map and walks it on each timer tick. Additions and removals
 * both go through apply, which changes the map at once or, during a walk, queues the change to be
 * replayed in order afterwards.
 */
#include "Animator.h"

namespace ovk
{
std::shared_ptr<Animator> Animator::getInstance()
{
    static juce::SpinLock lock;
    static std::weak_ptr<Animator> instance;

    const juce::SpinLock::ScopedLockType scope (lock);

    // The static pointer is weak, so it keeps nothing alive; once the last holder lets go, the
    // next call makes a new animator.
    if (auto shared = instance.lock())
        return shared;

    auto created = std::make_shared<Animator>();
    instance = created;
    return created;
}

Animator::Animator()
{
    startTimer (20);
}

Animator::~Animator()
{
    stopTimer();
}

void Animator::addAnimation (juce::Component* component, std::function<bool()> step)
{
    apply ({ component, false, Entry { component, std::move (step) } });
}

void Animator::removeAnimation (juce::Component* component)
{
    apply ({ component, true, {} });
}

void Animator::removeAnimationsWithin (const juce::Component& ancestor)
{
    // Keys are collected first, since removing one inside the loop could invalidate the iterator.
    std::vector<juce::Component*> inside;

    for (const auto& [key, entry] : animations)
        if (auto* c = entry.component.get(); c != nullptr && (c == &ancestor || ancestor.isParentOf (c)))
            inside.push_back (key);

    for (auto* component : inside)
        removeAnimation (component);
}

void Animator::apply (Change change)
{
    // The map must not change under the walk of a tick.
    if (ticking)
        changesDuringTick.push_back (std::move (change));
    else if (change.remove)
        animations.erase (change.component);
    else
        animations[change.component] = std::move (change.entry);
}

void Animator::timerCallback()
{
    // A step may drop the last holder of the animator; it stays alive until the tick ends.
    const auto self = weak_from_this().lock();

    ticking = true;

    for (auto it = animations.begin(); it != animations.end();)
    {
        auto& entry = it->second;
        // The component is tested first, so a step never runs for a deleted one.
        const auto keep = entry.component != nullptr && entry.step != nullptr && entry.step();
        it = keep ? std::next (it) : animations.erase (it);
    }

    // Cleared before the replay, or apply would push onto the vector being walked.
    ticking = false;

    for (auto& change : changesDuringTick)
        apply (std::move (change));

    changesDuringTick.clear();
}
} // namespace ovk
