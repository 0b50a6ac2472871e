/*
 * Routes the message boxes and file dialogs of these functions through two process-wide handlers:
 * when one is installed it answers, otherwise a real QMessageBox or QFileDialog runs. The
 * convenience functions fill a Box or FileRequest and pass it to showBox or fileDialog, so an
 * installed handler sees the same fields the real dialog would get. A box answer is the chosen
 * StandardButton value when no custom buttons are given, otherwise the index of the clicked custom
 * button.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QPushButton>

namespace Dialogs {

namespace {

// Function-local statics are built on first call, so a handler exists whenever showBox or
// setBoxHandler first runs; an empty std::function means no handler.
BoxHandler &boxHandler()
{
    static BoxHandler h;
    return h;
}

FileHandler &fileHandler()
{
    static FileHandler h;
    return h;
}

// With custom buttons the answer is an index into box.buttons; without them it is the
// StandardButton value exec returns.
int realBox(const Box &box)
{
    if (box.buttons.isEmpty()) {
        QMessageBox mb(box.icon, box.title, box.text, box.standard, box.parent);
        if (box.defaultButton != QMessageBox::NoButton)
            mb.setDefaultButton(box.defaultButton);
        return mb.exec();
    }
    QMessageBox mb(box.icon, box.title, box.text, QMessageBox::NoButton, box.parent);
    QList<QPushButton *> added;
    for (int i = 0; i < box.buttons.size(); ++i) {
        // Only the escape button gets RejectRole; the answer comes from the button's index, not
        // its role.
        const QMessageBox::ButtonRole role =
            i == box.escapeIndex ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        added.append(mb.addButton(box.buttons.at(i), role));
    }
    // An escapeIndex outside the list, such as the default -1, sets no escape button.
    if (box.escapeIndex >= 0 && box.escapeIndex < added.size())
        mb.setEscapeButton(added.at(box.escapeIndex));
    mb.exec();
    // When the clicked button is not one of those added, the answer falls back to escapeIndex,
    // which is -1 when none was set.
    const int idx = added.indexOf(qobject_cast<QPushButton *>(mb.clickedButton()));
    return idx >= 0 ? idx : box.escapeIndex;
}

} // namespace

void setBoxHandler(BoxHandler handler) { boxHandler() = std::move(handler); }
void setFileHandler(FileHandler handler) { fileHandler() = std::move(handler); }

int showBox(const Box &box)
{
    if (boxHandler())
        return boxHandler()(box);
    return realBox(box);
}

QString fileDialog(const FileRequest &r)
{
    if (fileHandler())
        return fileHandler()(r);
    switch (r.kind) {
    case FileKind::Open:
        return QFileDialog::getOpenFileName(r.parent, r.caption, r.dir, r.filter);
    case FileKind::Save:
        return QFileDialog::getSaveFileName(r.parent, r.caption, r.dir, r.filter);
    case FileKind::Directory:
        return QFileDialog::getExistingDirectory(r.parent, r.caption, r.dir);
    }
    // Reached only for a kind outside the enum; it gives the same empty result as a cancelled
    // dialog.
    return QString();
}

static void simpleBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                      const QString &text)
{
    Box b;
    b.icon = icon;
    b.parent = parent;
    b.title = title;
    b.text = text;
    showBox(b);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    simpleBox(QMessageBox::Information, parent, title, text);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    simpleBox(QMessageBox::Warning, parent, title, text);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    simpleBox(QMessageBox::Critical, parent, title, text);
}

bool askOkCancel(const QString &title, const QString &text)
{
    Box b;
    b.icon = QMessageBox::Question;
    b.title = title;
    b.text = text;
    b.buttons = QStringList{QStringLiteral("确定"), QStringLiteral("取消")};
    b.escapeIndex = 1;
    // Any other answer, including -1 or a value from a handler, counts as not confirmed.
    return showBox(b) == 0;
}

bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    Box b;
    b.icon = QMessageBox::Question;
    b.parent = parent;
    b.title = title;
    b.text = text;
    b.standard = QMessageBox::Yes | QMessageBox::No;
    // Compared with QMessageBox::Yes because a box without custom buttons answers with the
    // StandardButton value.
    return showBox(b) == QMessageBox::Yes;
}

static QString fileReq(FileKind kind, QWidget *parent, const QString &caption,
                       const QString &dir, const QString &filter)
{
    FileRequest r;
    r.kind = kind;
    r.parent = parent;
    r.caption = caption;
    r.dir = dir;
    r.filter = filter;
    return fileDialog(r);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    return fileReq(FileKind::Open, parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    return fileReq(FileKind::Save, parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return fileReq(FileKind::Directory, parent, caption, dir, QString());
}

} // namespace Dialogs
