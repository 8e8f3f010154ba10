#pragma once

// Gives memory the process no longer uses back to the system (the back
// office trims every few seconds, as it always has). Does nothing where the
// platform offers no such call.
namespace platform {
void trimWorkingSet();
}
