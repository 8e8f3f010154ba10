/*
 * Finds the editor holding keyboard focus inside a view, then commits its value to the model and
 * closes it through the view's own slots.
 */
#include "backdesk/goods/ui/gridedit.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>

namespace backdesk {

void commitOpenEditor(QAbstractItemView *view)
{
    QWidget *editor = QApplication::focusWidget();
    // Climbs from the focused widget, which may sit inside a composite editor, to the viewport's
    // direct child. Focus outside the view ends at null and nothing happens.
    while (editor && editor->parentWidget() != view->viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    // commitData and closeEditor are the view's own slots.
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

}  // namespace backdesk
