// The printer-port and pole-display layers against real files and a
// pseudo-terminal.
#include "platform/poledisplay.h"
#include "platform/printerport.h"
#include "support/pty.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDevices : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so path overrides set by one test cannot leak into the next;
    // an empty path removes an override, as the overrides test shows.
    void cleanup()
    {
        for (const char *p : {"LPT1", "LPT2", "LPT3"})
            printerport::setDevicePath(QString::fromLatin1(p), QString());
        PoleDisplay::setDevicePath(1, QString());
        PoleDisplay::setDevicePath(2, QString());
    }

    // Each row pairs a port name with the device path expected when no override and no environment
    // variable applies; an empty expected path means the name is not a printer port.
    void portNames_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("LPT1") << u"LPT1"_s << u"/dev/lp0"_s;
        QTest::newRow("lower case") << u"lpt2"_s << u"/dev/lp1"_s;
        QTest::newRow("LPT3") << u"LPT3"_s << u"/dev/lp2"_s;
        QTest::newRow("LPT4 is no port") << u"LPT4"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a path is no port") << u"/etc/passwd"_s << QString();
    }
    void portNames()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        // The environment variables are cleared so that only the built-in name-to-device mapping
        // is checked here.
        qunsetenv("PHARMACY_LPT1");
        qunsetenv("PHARMACY_LPT2");
        qunsetenv("PHARMACY_LPT3");
        QCOMPARE(printerport::devicePath(port), device);
    }

    // Checks precedence: an override set in the program beats the PHARMACY_LPT2 variable, and
    // clearing the override falls back to the variable again.
    void overrides()
    {
        qputenv("PHARMACY_LPT2", "/dev/usb/lp0");
        QCOMPARE(printerport::devicePath(u"LPT2"_s), u"/dev/usb/lp0"_s);
        printerport::setDevicePath(u"LPT2"_s, u"/tmp/x"_s);
        QCOMPARE(printerport::devicePath(u"LPT2"_s), u"/tmp/x"_s);
        printerport::setDevicePath(u"LPT2"_s, QString());
        QCOMPARE(printerport::devicePath(u"LPT2"_s), u"/dev/usb/lp0"_s);
        // cleanup() does not touch the environment, so the variable is removed here to keep it out
        // of later tests.
        qunsetenv("PHARMACY_LPT2");
        PoleDisplay::setDevicePath(2, u"/dev/ttyUSB0"_s);
        QCOMPARE(PoleDisplay::devicePath(2), u"/dev/ttyUSB0"_s);
        // Only display 2 was overridden, so display 1 still reports its default path.
        QCOMPARE(PoleDisplay::devicePath(1), u"/dev/ttyS0"_s);
    }

    void writeAndPrintFile()
    {
        QTemporaryDir dir;
        const QString dev = dir.filePath(u"lp"_s);
        QFile f(dev);
        // The device file is created first because writing to a port path that does not exist
        // fails and creates nothing, as missingPortIsNeverCreated shows.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        printerport::setDevicePath(u"LPT1"_s, dev);
        QVERIFY(printerport::write(u"LPT1"_s, printerport::drawerPulse()));

        // Lines go out with CR LF whatever the file had; the last line gets one too.
        const QString file = dir.filePath(u"r.txt"_s);
        QFile r(file);
        QVERIFY(r.open(QIODevice::WriteOnly));
        r.write("a\r\nb\nc");
        r.close();
        QCOMPARE(printerport::printFile(u"LPT1"_s, file), printerport::PrintResult::Printed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The explicit length of 14 is required because the expected bytes contain a zero byte,
        // which would otherwise end the C string early; the pulse bytes come first and the printed
        // lines follow, so the second write does not truncate the first.
        QCOMPARE(f.readAll(), QByteArray("\x1b\x70\x00\x3c\xff" "a\r\nb\r\nc\r\n", 14));
        f.close();

        QCOMPARE(printerport::printFile(u"LPT1"_s, dir.filePath(u"none.txt"_s)), printerport::PrintResult::NoFile);
    }

    // A port path that does not exist makes write fail and is never created; printFile with a
    // readable file then reports PortFailed rather than NoFile, and an unknown port name fails
    // outright.
    void missingPortIsNeverCreated()
    {
        QTemporaryDir dir;
        const QString dev = dir.filePath(u"lp0"_s);
        printerport::setDevicePath(u"LPT3"_s, dev);
        QVERIFY(!printerport::write(u"LPT3"_s, "x"));
        QVERIFY(!QFile::exists(dev));
        const QString file = dir.filePath(u"r.txt"_s);
        QFile r(file);
        QVERIFY(r.open(QIODevice::WriteOnly));
        r.write("a\r\n");
        r.close();
        QCOMPARE(printerport::printFile(u"LPT3"_s, file), printerport::PrintResult::PortFailed);
        QVERIFY(!printerport::write(u"LPT9"_s, "x"));
    }

    void poleDisplayBytes()
    {
        // The pseudo-terminal's slave side is given to display 2 as its device, so every byte the
        // display sends can be read back from the pty.
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        PoleDisplay::setDevicePath(2, pty.slavePath());
        PoleDisplay d;
        d.init(2, 2400);
        QVERIFY(d.isOpen());
        d.showAmount('2', u"48.60"_s);
        d.clearToZero();
        QCOMPARE(pty.readAll(), QByteArray("\x1bs2\x1bQA48.60\r\x0c\x1bQA0.00\r"));
        d.shutdown();
        QVERIFY(!d.isOpen());
        // shutdown sends one more byte before closing the device.
        QCOMPARE(pty.readAll(), QByteArray("\x0c"));
    }

    // init on a missing device leaves the display closed, later calls do nothing, and the device
    // path is not created.
    void poleDisplayMissing()
    {
        QTemporaryDir dir;
        PoleDisplay::setDevicePath(1, dir.filePath(u"ttyS0"_s));
        PoleDisplay d;
        d.init(1, 2400);
        QVERIFY(!d.isOpen());
        d.showAmount('2', u"1.00"_s);  // nothing happens, nothing breaks
        d.shutdown();
        QVERIFY(!QFile::exists(dir.filePath(u"ttyS0"_s)));
    }
};

QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
