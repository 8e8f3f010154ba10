#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal standing in for a serial device: the programs open
// slavePath() as their port, the test reads what they sent from the master.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;
    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slave; }
    // Everything that arrived until nothing more came for `quietMs`.
    QByteArray readAll(int quietMs = 100);

private:
    int m_master = -1;
    int m_keepOpen = -1;
    QString m_slave;
};
