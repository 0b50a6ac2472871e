// Modal message boxes and file dialogs. Production code calls these instead
// of QMessageBox/QFileDialog directly; tests install handlers that answer
// without blocking.
#ifndef DIALOGS_H
#define DIALOGS_H

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace Dialogs {

struct Box {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    QString title;
    QString text;
    // Custom buttons, in the order added (the answer is the index). When empty,
    // `standard` holds the standard buttons and the answer is the one chosen.
    QStringList buttons;
    int escapeIndex = -1; // custom button chosen by Esc or closing the box
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

enum class FileKind { Open, Save, Directory };

struct FileRequest {
    FileKind kind = FileKind::Open;
    QWidget *parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
};

using BoxHandler = std::function<int(const Box &)>;
using FileHandler = std::function<QString(const FileRequest &)>;

// Install a handler (tests); an empty function restores the real dialogs.
void setBoxHandler(BoxHandler handler);
void setFileHandler(FileHandler handler);

int showBox(const Box &box);
QString fileDialog(const FileRequest &request);

// QMessageBox::information / warning / critical with one OK button.
void information(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void critical(QWidget *parent, const QString &title, const QString &text);
// Question box without parent, "确定" then "取消" (Esc/close = 取消).
// True when "确定" was chosen.
bool askOkCancel(const QString &title, const QString &text);
// Question with the standard Yes/No buttons; true for Yes.
bool askYesNo(QWidget *parent, const QString &title, const QString &text);

QString getOpenFileName(QWidget *parent, const QString &caption,
                        const QString &dir = QString(), const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption,
                        const QString &dir = QString(), const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption,
                             const QString &dir = QString());

} // namespace Dialogs

#endif
