/*
 * Opens a pseudo-terminal pair, records the slave side's path for the program under test, and
 * holds a second descriptor on that slave set to raw mode. The destructor closes both descriptors.
 * readAll drains whatever the program wrote from the master until it stays quiet.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    // Without grantpt and unlockpt the slave cannot be opened, so a failure here leaves the object
    // invalid with m_master at -1.
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slave = QString::fromLocal8Bit(ptsname(m_master));
    // Keeps the slave side alive between the program's opens, and raw so the
    // bytes arrive unchanged.
    m_keepOpen = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    if (m_keepOpen >= 0) {
        termios t;
        if (tcgetattr(m_keepOpen, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_keepOpen, TCSANOW, &t);
        }
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_keepOpen >= 0)
        ::close(m_keepOpen);
    if (m_master >= 0)
        ::close(m_master);
}

QByteArray PseudoTerminal::readAll(int quietMs)
{
    QByteArray out;
    if (m_master < 0)
        return out;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // poll returns 0 once quietMs pass with no data, which ends the read; an error, or a
        // hangup with no POLLIN, also ends it.
        if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN))
            break;
        char buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}
