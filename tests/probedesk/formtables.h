// Helpers for table-driven checks over the main form as setupUi leaves it.
#ifndef FORMTABLES_H
#define FORMTABLES_H

#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTextEdit>
#include <QtTest>

// The bare form on a plain window: no page code runs after setupUi.
struct BuiltForm
{
    QMainWindow window;
    Ui::MainWindow ui;
    BuiltForm() { ui.setupUi(&window); }
};

// The one object of the window with that name; null (and a reason) when it is
// missing or not unique.
inline QObject *uniqueObject(QObject *root, const QString &name, QString *why = nullptr)
{
    const QList<QObject *> found = root->findChildren<QObject *>(name);
    if (found.size() == 1)
        return found.first();
    if (why)
        *why = QStringLiteral("%1 objects named %2").arg(found.size()).arg(name);
    return nullptr;
}

inline QString policyName(QSizePolicy::Policy p)
{
    switch (p) {
    case QSizePolicy::Fixed: return QStringLiteral("Fixed");
    case QSizePolicy::Minimum: return QStringLiteral("Minimum");
    case QSizePolicy::Maximum: return QStringLiteral("Maximum");
    case QSizePolicy::Preferred: return QStringLiteral("Preferred");
    case QSizePolicy::Expanding: return QStringLiteral("Expanding");
    case QSizePolicy::MinimumExpanding: return QStringLiteral("MinimumExpanding");
    case QSizePolicy::Ignored: return QStringLiteral("Ignored");
    }
    return QStringLiteral("?");
}

// A layout item as the tables write it: the object name of a widget or a
// nested layout, or "spacer(WxH,HPolicy,VPolicy)".
inline QString describeItem(QLayoutItem *item)
{
    if (!item)
        return QStringLiteral("<none>");
    if (QWidget *w = item->widget())
        return w->objectName();
    if (QLayout *l = item->layout())
        return l->objectName();
    if (QSpacerItem *s = item->spacerItem()) {
        const QSizePolicy sp = s->sizePolicy();
        return QStringLiteral("spacer(%1x%2,%3,%4)")
            .arg(s->sizeHint().width())
            .arg(s->sizeHint().height())
            .arg(policyName(sp.horizontalPolicy()), policyName(sp.verticalPolicy()));
    }
    return QStringLiteral("<item>");
}

// Items of a layout in order; form layouts as "<row>L:" / "<row>F:" entries,
// grid layouts as "<row>,<column>:" entries (with the span when not 1x1).
inline QStringList describeLayout(QLayout *layout)
{
    QStringList out;
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int r = 0; r < form->rowCount(); ++r) {
            if (QLayoutItem *i = form->itemAt(r, QFormLayout::LabelRole))
                out << QStringLiteral("%1L:%2").arg(r).arg(describeItem(i));
            if (QLayoutItem *i = form->itemAt(r, QFormLayout::FieldRole))
                out << QStringLiteral("%1F:%2").arg(r).arg(describeItem(i));
            if (QLayoutItem *i = form->itemAt(r, QFormLayout::SpanningRole))
                out << QStringLiteral("%1S:%2").arg(r).arg(describeItem(i));
        }
        return out;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        for (int i = 0; i < grid->count(); ++i) {
            int row, col, rs, cs;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            QString cell = QStringLiteral("%1,%2").arg(row).arg(col);
            if (rs != 1 || cs != 1)
                cell += QStringLiteral("+%1x%2").arg(rs).arg(cs);
            out << cell + QLatin1Char(':') + describeItem(grid->itemAt(i));
        }
        return out;
    }
    for (int i = 0; i < layout->count(); ++i)
        out << describeItem(layout->itemAt(i));
    return out;
}

// The widget carrying the outermost layout that holds this one.
inline QWidget *layoutOwner(QLayout *layout)
{
    QLayout *top = layout;
    while (qobject_cast<QLayout *>(top->parent()))
        top = static_cast<QLayout *>(top->parent());
    return top->parentWidget();
}

// Every layout item's widget must be a child of the widget carrying the
// layout tree, and every box stretch must be 0.
inline QString layoutFault(QLayout *layout)
{
    QWidget *owner = layoutOwner(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        if (w && w->parentWidget() != owner)
            return QStringLiteral("%1 is not a child of %2").arg(w->objectName(),
                                                                 owner ? owner->objectName() : "-");
        if (int(layout->itemAt(i)->alignment()) != 0)
            return QStringLiteral("item %1 of %2 has an alignment").arg(i).arg(layout->objectName());
    }
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        for (int i = 0; i < box->count(); ++i)
            if (box->stretch(i) != 0)
                return QStringLiteral("item %1 of %2 has a stretch").arg(i).arg(box->objectName());
    }
    return QString();
}

// Names of the objects that the form itself creates under a page: objects
// inside Qt's own composite widgets (tab bars, combo popups, plot parts,
// editors of custom widgets) are left out.
inline QStringList formObjectNames(QWidget *page)
{
    static const QList<QByteArray> containers = {"QWidget", "QGroupBox", "QTabWidget", "QStackedWidget"};
    QStringList out;
    const QList<QObject *> all = page->findChildren<QObject *>();
    for (QObject *o : all) {
        if (o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")))
            continue;
        bool inside = false;
        for (QObject *p = o->parent(); p && p != page; p = p->parent()) {
            if (p->isWidgetType() && !containers.contains(p->metaObject()->className())) {
                inside = true;
                break;
            }
        }
        if (!inside)
            out << o->objectName();
    }
    return out;
}

// What the form shows as a widget's text.
inline QString shownText(QObject *o)
{
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    if (auto *p = qobject_cast<QPlainTextEdit *>(o))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(o))
        return t->toPlainText();
    return QStringLiteral("<no text>");
}

inline QStringList itemTexts(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

#endif
