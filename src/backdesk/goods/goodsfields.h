#pragma once

#include <QString>
#include <span>

// The columns of the goods table as the back office shows and edits them.
// Only names from this list ever reach a statement as an identifier.
namespace goods {

enum class FieldKind { Text, Memo, Short, Money, Date, YesNo };

struct Field {
    const char *name;   // column of goods
    FieldKind kind;
    int width;          // characters for Text, 0 otherwise
    const char16_t *caption;  // the browser's title
};

std::span<const Field> goodsFields();
// The field named `name`, or nullptr when goods has no such column.
const Field *goodsField(const QString &name);

}  // namespace goods
