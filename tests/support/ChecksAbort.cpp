// Compiled into every test program: a misuse of the toolkit stops the test
// that made it, where the app as shipped would log it and go on.
#include "toolkit/foundation/Check.h"

namespace {

const bool kChecksAbort = (tk::setChecksAbort(true), true);

}  // namespace
