#pragma once

#include <QFrame>

class ElidedLabel;
class QPushButton;

// The bar that tells the user that another program changed the open file while it holds
// unsaved edits, and offers to reload it (dropping the edits) or to keep them.
class ChangedBar : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangedBar)

public:
    explicit ChangedBar(QWidget *parent);

    // Shows the bar for the file.
    void showFor(const QString &path);

signals:
    void reloadClicked();
    void keepClicked();

private:
    ElidedLabel *m_label;
    QPushButton *m_reload;
    QPushButton *m_keep;
};
