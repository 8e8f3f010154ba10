/*
 * Runs the counter from start to end: splash, store opening and cashier sign-in, the main window
 * with its birthday reminder and goods finder keys, the event loop, then closing the store.
 * DataModuleCreate and DataModuleDestroy form a pair, so each path that opened the store closes it
 * again.
 */
#include "cash/shell/ui/cashstart.h"

#include "cash/shell/cashglobals.h"
#include "cash/shell/cashini.h"
#include "cash/shell/mainform.h"
#include "cash/shell/splashform.h"
#include "cash/shell/ui/skin.h"
#include "cash/tools/goodsfinder.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "common/ui/loginform.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

bool DataModuleCreate()
{
    const CashIni ini = CashIni::load();
    // The sign-in dialog wears the counter's colours, as the main window will.
    applySkinHue(ini.color);
    const QString path = ini.datapath;
    // The new-shop message is used only for the default path in the program folder. A missing file
    // anywhere else goes to store::open and gets its error text instead.
    if (path == appDir() + QStringLiteral("db.mdb") && !QFileInfo::exists(path)) {
        // A new installation: the back office makes the shop's store.
        messages().warn(kNoStoreText.arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(appDir())),
                        store::kOpenErrorCaption);
        return false;
    }
    try {
        store::open(path);
    } catch (const StoreError &e) {
        messages().warn(store::openErrorText(e, path), store::kOpenErrorCaption);
        return false;
    }
    const std::optional<QString> name = signInCashier();
    // A cancelled sign-in closes the already opened store before returning false.
    if (!name) {
        DataModuleDestroy();
        return false;
    }
    cashGlobals().operatorName = *name;
    return true;
}

void DataModuleDestroy()
{
    store::close();
}

int runCash()
{
    resetCashGlobals();
    auto *splash = new TsplashForm;
    splash->show();
    // repaint and processEvents make the splash show now, before the blocking store open and
    // sign-in. A failed start still exits with code 0.
    splash->repaint();
    QApplication::processEvents();
    QApplication::setApplicationName(QStringLiteral("收银台"));
    if (!DataModuleCreate()) {
        delete splash;
        return 0;
    }
    int code = 0;
    {
        // The inner scope destroys the main window before the store is closed. The splash is
        // deleted only after the reminder and goods finder keys have loaded.
        TmainForm main;
        main.createBirthRemind();
        goodsfinder::loadKeys(store::db());  // while the splash is up
        delete splash;
        main.show();
        code = QApplication::exec();
    }
    DataModuleDestroy();
    return code;
}
