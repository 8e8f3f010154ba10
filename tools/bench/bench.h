#pragma once

#include <QString>

// Times every operation on the store at `path` (its program folder `dir`)
// and prints a Markdown table. Returns the process exit code.
int runBenchmarks(const QString &dir, const QString &path);
