/*
 * Installs Qt's Chinese base translation from the first folder that holds it; without a running
 * application nothing is tried.
 */
#include "common/ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtChinese()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &folder : folders) {
        // Owned by the application while it stays installed; a failed load or install deletes it
        // before the next folder is tried.
        auto *translator = new QTranslator(app);
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}
