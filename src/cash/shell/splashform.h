#pragma once

#include <QWidget>

// Shown while the counter opens its store: borderless, white, centred.
class TsplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TsplashForm(QWidget *parent = nullptr);
};
