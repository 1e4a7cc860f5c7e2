#include "models/NoteEvent.h"

#include <stdexcept>
#include <string>

namespace Clavern {

bool NoteEvent::IsBlackKey() const {
    const int key = KeyIndex();
    if (key < 0 || key > 87)
        throw std::out_of_range("key index " + std::to_string(key) + " is outside 0..87");
    switch (key % 12) {
    case 1: case 4: case 6: case 9: case 11: return true;
    default: return false;
    }
}

} // namespace Clavern
