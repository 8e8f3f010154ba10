#pragma once

#include <QValidator>

class QWidget;

// Key rules of the member pages' entry boxes.
namespace backdesk {

// Enter moves the focus to the next control of the window.
void enterMovesOn(QWidget *box);
// Digits, Backspace and Enter pass; every other typed character is dropped.
// Enter moves the focus on.
void digitsOnly(QWidget *box);

// Turns typed letters into capitals (card numbers, prefixes).
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

}  // namespace backdesk
