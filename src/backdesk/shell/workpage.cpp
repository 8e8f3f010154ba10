#include "backdesk/shell/workpage.h"

#include <QHash>
#include <QWidget>

// Plugging a page in: include its header and add one line to the table.

namespace backdesk {

namespace {

using Factory = QWidget *(*)(QWidget *parent);

template <class Page>
QWidget *make(QWidget *parent)
{
    return new Page(parent);
}

const QHash<QString, Factory> &factories()
{
    static const QHash<QString, Factory> table = {
        // {QStringLiteral("sheet object name"), make<PageClass>},
    };
    return table;
}

}  // namespace

QWidget *createWorkPage(const QString &sheet, QWidget *parent)
{
    const Factory f = factories().value(sheet);
    return f ? f(parent) : nullptr;
}

QWidget *createPreviewWindow(QWidget *mainWindow)
{
    Q_UNUSED(mainWindow);
    return nullptr;
}

}  // namespace backdesk
