#pragma once

#include <QDialog>

namespace backdesk {

// "关于软件": product name, description and version.
class TaboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutForm(QWidget *parent = nullptr);
};

}  // namespace backdesk
