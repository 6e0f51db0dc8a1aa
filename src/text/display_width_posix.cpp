// The console's facts where there is no console code page: Ambiguous characters stay narrow.
#include "text/display_width.h"

namespace vx::text {

ConsoleFacts currentConsole() { return {}; }

}  // namespace vx::text
