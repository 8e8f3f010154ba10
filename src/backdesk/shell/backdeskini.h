#pragma once

#include <QString>

namespace backdesk {

// The store the back office opens: `datapath` of section [backdesk] in the
// optional backdesk.ini beside the program (a file path or a PostgreSQL
// URI, as cash.ini's), else db.mdb beside the program.
QString backdeskDataPath();

}  // namespace backdesk
