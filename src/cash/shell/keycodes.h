#pragma once

#include <QString>

// The counter's configurable keys are stored as the decimal key codes of the
// old Windows keyboard (numeric-pad minus 109, F9 120, ...), so that cash.ini
// files keep their meaning. This turns a Qt key into that code.
//   qtKey: a Qt::Key value; keypad: the key came from the numeric pad.
// Returns 0 for keys that have no code.
int virtualKeyCode(int qtKey, bool keypad);

// The name the settings dialog shows for F5..F12 ("F5".."F12"), empty for
// any other code.
QString functionKeyName(int vk);
