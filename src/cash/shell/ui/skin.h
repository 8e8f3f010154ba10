#pragma once

// The counter's window colour: its palette turned round the colour wheel by
// `offset` (0..255 is one full turn), applied to the whole program at once.
void applySkinHue(int offset);
int currentSkinHue();
