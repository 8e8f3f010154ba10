#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

// The customer pole display on a serial port, with the three operations the
// counter calls: init, send bytes, reset. Port 1 is COM1 (/dev/ttyS0), 2 is
// COM2 (/dev/ttyS1); PHARMACY_COM1/PHARMACY_COM2 in the environment or
// setDevicePath point them elsewhere (a USB adapter, a test's pseudo-terminal).
// Nothing is retried or reported: a display that is missing or fails leaves
// the counter exactly as it is.
class PoleDisplay {
public:
    PoleDisplay();
    ~PoleDisplay();
    PoleDisplay(const PoleDisplay &) = delete;
    PoleDisplay &operator=(const PoleDisplay &) = delete;

    static QString devicePath(int port);
    static void setDevicePath(int port, const QString &path);

    void init(int port, int baud);
    void send(const QByteArray &bytes);
    void reset();
    bool isOpen() const;

    // The sequences of the counter, each as the separate sends it is made of.
    // stage '2' real money, '3' cash tendered, '4' change: ESC "s"+stage,
    // then ESC "QA" + the amount's text + CR.
    void showAmount(char stage, const QString &amountText);
    // After a sale is recorded or held: FF, then ESC "QA0.00" CR.
    void clearToZero();
    // Closing the counter: FF, then reset.
    void shutdown();
    // The settings dialog's test: init, half a second, ESC "QA88888888" CR.
    void selfTest(int port);

private:
    std::unique_ptr<QSerialPort> m_port;
};
