#pragma once
// A one-line label of plain text that ends its text with "…" where it has
// too little room (a status pane beside the progress band) instead of
// cutting it off mid-letter; the whole text is its tooltip then.
#include "guikit/Export.h"

#include <QLabel>

class GUIKIT_API ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    // It may shrink below its text's width.
    QSize minimumSizeHint() const override;
    // The text as it is shown now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
