#pragma once

#include <memory>
#include <string>

namespace play_sound {

// One loaded macOS sound (an NSSound).
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play() = 0;
    // In seconds, as the sound class reports it.
    virtual double duration() = 0;
};

// The macOS sound class, as a seam: a URL made with NSURL's make-from-string class method from
// the text as it stands (no percent-encoding), then an NSSound allocated and initialised from
// the contents of that URL by reference. Null when no sound can be made.
class SoundClass {
public:
    virtual ~SoundClass() = default;
    virtual std::unique_ptr<Sound> load_by_reference(const std::string& url_text) = 0;
};

}  // namespace play_sound
