#pragma once

#include <QWidget>

// The full-screen background behind the counter: the picture named by `pic`
// in cash.ini tiled over it, or a built-in one. It never takes the focus or
// a click.
class TBgForm : public QWidget {
    Q_OBJECT
public:
    explicit TBgForm(QWidget *parent = nullptr);
    // Whether the last paint tiled the picture file.
    bool tiledFile() const { return m_tiled; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_tiled = false;
};
