// Hands a receipt file to the system's printing: CUPS takes it raw (the file
// holds the printer's own commands) on the default destination, or the one
// named by the PRINTER or LPDEST environment variables, which lp reads itself.
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

extern "C" __attribute__((visibility("default"))) void OpenPrintForm(const char *path)
{
    if (!path || !*path)
        return;
    // The path is one argument of its own: no shell sees it.
    char lp[] = "lp";
    char raw1[] = "-o";
    char raw2[] = "raw";
    char end[] = "--";
    char *const argv[] = {lp, raw1, raw2, end, const_cast<char *>(path), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv, environ) != 0)
        return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
