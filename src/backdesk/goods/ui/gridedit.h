#pragma once

class QAbstractItemView;

namespace backdesk {

// Writes the cell being typed into back to the model and closes its editor,
// so that a save button counts what is on screen.
void commitOpenEditor(QAbstractItemView *view);

}  // namespace backdesk
