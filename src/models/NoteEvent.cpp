/*
 * Tests black keys by passing the note's 88-key index to MathHelpers.
 */
#include "models/NoteEvent.h"

#include "utilities/MathHelpers.h"

namespace Clavern {

bool NoteEvent::IsBlackKey() const { return MathHelpers::IsBlackKey(KeyIndex()); }

} // namespace Clavern
