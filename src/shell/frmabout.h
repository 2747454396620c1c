#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

// The About window: name, version, the maker's links, the system's name and version and the
// physical memory available now, refreshed every second.
class frmAbout : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    // Where the free memory comes from, in bytes; nothing when the system does not say.
    using MemorySource = std::function<std::optional<quint64>()>;

    // Without a source, the system's available memory is shown.
    explicit frmAbout(QWidget *parent = nullptr, MemorySource memory = {});
    ~frmAbout() override;

    // Refreshes the memory line.
    void ShowMemoStats();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MemorySource m_memory;
    QString m_systemName;

    QLabel *picTop = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblVeltrane = nullptr;
    QLabel *lblFree = nullptr;
    QLabel *lblQuenbysite = nullptr;
    QLabel *lblOsName = nullptr;
    QLabel *lblMemo = nullptr;
    QPushButton *cmdOK = nullptr;
    QTimer *tmrMemo = nullptr;
};
