#pragma once

#include <QString>

class QWidget;

namespace backdesk {

// The work page of the main window's page control whose object name is
// `sheet` ("GoodsInsheet", "memberSheet", ...), or nullptr while no page is
// plugged in for it (the main window then shows the page's title). A page
// builds its controls in its constructor and loads its data when shown.
QWidget *createWorkPage(const QString &sheet, QWidget *parent);

// The report preview window, created once after the main window and kept
// for the whole run; nullptr while there is none.
QWidget *createPreviewWindow(QWidget *mainWindow);

}  // namespace backdesk
