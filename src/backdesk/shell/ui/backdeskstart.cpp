#include "backdesk/shell/ui/backdeskstart.h"

#include "backdesk/members/smsgateway.h"
#include "backdesk/shell/backdeskini.h"
#include "backdesk/shell/mainform.h"
#include "backdesk/shell/newshopdialog.h"
#include "backdesk/shell/workpage.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "store/engine.h"
#include "common/ui/loginform.h"
#include "store/store.h"

#include <QApplication>
#include <memory>

namespace backdesk {

int runBackdesk()
{
    QApplication::setApplicationDisplayName(QStringLiteral("禾青药店收银系统"));
    const QString location = backdeskDataPath();
    // A shop's first start: no store file yet, or an empty server database.
    if (!store::isServerLocation(location) && !offerNewStore(location))
        return 0;
    for (bool offered = false;;) {
        try {
            store::dataModuleCreate(location);
            break;
        } catch (const StoreError &e) {
            if (e.kind() == StoreError::Kind::EmptyStore && !offered) {
                offered = true;
                if (!offerNewStore(location))
                    return 0;
                continue;
            }
            messages().warn(store::openErrorText(e, location), store::kOpenErrorCaption);
            return 1;
        }
    }
    // Bound once; without it the text-message window says so when used.
    sms::loadGateway(QCoreApplication::applicationDirPath());
    int code = 0;
    if (const std::optional<QString> name = signInAdministrator()) {
        TmainForm main(*name);
        // Closing the main window ends the program, whatever else is open.
        QObject::connect(&main, &TmainForm::closed, qApp, &QApplication::quit, Qt::QueuedConnection);
        main.showMaximized();
        try {
            // A store that holds one receipt serial twice still works; its user learns of it.
            const store::DuplicateSerials dup = store::duplicateReceiptSerials(store::db());
            if (dup.serials > 0)
                messages().warn(store::duplicateSerialsText(dup));
        } catch (const StoreError &) {
        }
        // Kept for the whole run, hidden until a report is shown.
        const std::unique_ptr<QWidget> preview(createPreviewWindow(&main));
        code = QApplication::exec();
    }
    store::close();
    return code;
}

}  // namespace backdesk
