#pragma once
// A short metronome click, heard at once (the count-in's beat).

namespace Clavern {

class IClickSound {
public:
    virtual ~IClickSound() = default;
    virtual void PlayClick() = 0;
};

} // namespace Clavern
