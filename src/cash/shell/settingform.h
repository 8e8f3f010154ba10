#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class TmainForm;

// The counter's settings: shortcut keys, receipt printer, pole display,
// window colour, background, full-screen window and the store file. Most
// choices are written to cash.ini on "确定"; colour, background, full
// screen, the display test, the picture and the store path act at once.
class TsettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TsettingForm(TmainForm *main);

    // Asks for a file; `bitmaps` picks the picture filter, otherwise the
    // store file. Replaceable so that the choice can be scripted.
    std::function<QString(bool bitmaps)> chooseFile;

public slots:
    void showbgChkClick();
    void Label9Click();
    void Label5Click();
    void NumshowChkMouseUp();
    void MaxformChkMouseUp();
    void sTrackBarChange(int value);
    void OKbtnClick();
    void sBitBtn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    bool dazheEditKeyDown(QLineEdit *field, QKeyEvent *e);

    TmainForm *m_main;
    QLineEdit *m_dazhe, *m_shuliang, *m_jifen;
    QLabel *m_keyLbl1, *m_keyLbl2, *m_keyLbl3;
    QCheckBox *m_disprint, *m_bigTitle, *m_numshow, *m_showbg, *m_maxform;
    QComboBox *m_com, *m_print, *m_bianju;
    QSlider *m_track;
    QLabel *m_label9, *m_label5;
    QLineEdit *m_datapath;
};

inline const QString kKeyConflictText = QStringLiteral("快捷键冲突，请修改设置");
inline const QString kDataPathChangedText = QStringLiteral("数据库路径已更改，请重新启动收银台");
