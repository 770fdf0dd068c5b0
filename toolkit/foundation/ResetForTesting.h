#pragma once

#include <functional>

namespace tk {

// The process-wide pieces of the toolkit and of the app (the run loop, the
// notification centre, the settings store, the shared players...) are made
// on first use and live for the process. Tests share the process, so each
// piece, as it is made, says how to return it to the state it was made in.
//
// Returns every piece made so far to that state, in the order they were
// made: a piece's reset may lean on the pieces it used while being made
// being fresh already, and registers with them again what its making did
// (an observer of a notification). Main thread only.
void resetForTesting();

// Adds how resetForTesting() returns one piece to its first state. True, so
// that a piece can add it as a static's initializer, right after the piece.
bool addResetForTesting(std::function<void()> reset);

}  // namespace tk
