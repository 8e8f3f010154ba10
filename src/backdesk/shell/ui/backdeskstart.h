#pragma once

// The back office from start to end: store, administrator sign-in, main
// window and report preview, then the event loop. Returns the exit code.
namespace backdesk {
int runBackdesk();
}
