#pragma once

// Installs Qt's own Chinese translations (qtbase_zh_CN), so that standard
// buttons and the file, print and printer dialogs read Chinese whatever the
// system's language. Looks in Qt's translations folder, then in
// "translations" beside the program. Returns false when none was found; the
// programs then run with Qt's English texts.
bool installQtChinese();
