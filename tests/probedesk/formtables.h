// Helpers for table-driven checks over the main form as setupUi leaves it,
// for both editions: each test target includes its own ui_mainwindow.h.
#ifndef FORMTABLES_H
#define FORMTABLES_H

#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTextEdit>
#include <QXmlStreamReader>
#include <QtTest>

const int U = QWIDGETSIZE_MAX; // unlimited widget size

// The bare form on a plain window: no page code runs after setupUi.
struct BuiltForm
{
    QMainWindow window;
    Ui::MainWindow ui;
    BuiltForm() { ui.setupUi(&window); }
    template <typename T = QObject>
    T *get(const QString &name) { return window.findChild<T *>(name); }
};

// pattern.arg(from) ... pattern.arg(to)
inline QStringList range(const QString &pattern, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << pattern.arg(i);
    return out;
}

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

// Items of a layout by name: widgets and layouts by object name, spacers as
// "<spacer>"; form layouts row by row as "label|field".
inline QStringList itemNames(QLayout *layout)
{
    QStringList out;
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            auto name = [&](QFormLayout::ItemRole role) {
                QLayoutItem *it = form->itemAt(row, role);
                return it && it->widget() ? it->widget()->objectName() : QString();
            };
            out << name(QFormLayout::LabelRole) + QLatin1Char('|') + name(QFormLayout::FieldRole);
        }
        return out;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *it = layout->itemAt(i);
        if (it->widget())
            out << it->widget()->objectName();
        else if (it->layout())
            out << it->layout()->objectName();
        else
            out << QStringLiteral("<spacer>");
    }
    return out;
}

// Object names of a widget's child widgets, in child (stacking) order.
inline QStringList childWidgetNames(QWidget *w)
{
    QStringList out;
    for (QObject *o : w->children())
        if (o->isWidgetType())
            out << o->objectName();
    return out;
}

inline QString marginsText(QLayout *l)
{
    const QMargins m = l->contentsMargins();
    return QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

// The unique object under root that the current data row is named after.
template <typename T = QObject>
T *rowObject(QObject *root, QString *why = nullptr)
{
    return qobject_cast<T *>(uniqueObject(root, QString::fromUtf8(QTest::currentDataTag()), why));
}

// ---- Table checks. Each one fetches its columns from the current data row
// (named after the object it checks) and returns at its first failed check,
// the test marked failed.

// A widget with its class, parent and rectangle; a null rectangle leaves the
// geometry to a layout and unchecked.
struct Placed
{
    const char *name;
    const char *cls;
    const char *parent;
    QRect rect;
};

inline void addPlacedColumns()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");
}

inline void addPlacedRow(const char *name, const char *cls, const char *parent, const QRect &rect)
{
    QTest::newRow(name) << QString(cls) << QString(parent) << rect;
}

template <typename Table>
void addPlacedRows(const Table &table)
{
    addPlacedColumns();
    for (const Placed &p : table)
        addPlacedRow(p.name, p.cls, p.parent, p.rect);
}

// found, when given, gets the widget once every check has passed.
inline void checkPlaced(QObject *root, QWidget **found = nullptr)
{
    QFETCH(QString, cls);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    QString why;
    QWidget *w = rowObject<QWidget>(root, &why);
    QVERIFY2(w, qPrintable(why));
    QCOMPARE(QString(w->metaObject()->className()), cls);
    QVERIFY(w->parentWidget());
    QCOMPARE(w->parentWidget()->objectName(), parent);
    if (!rect.isNull())
        QCOMPARE(w->geometry(), rect);
    if (found)
        *found = w;
}

// Columns cls, names: every name is one object of that class.
inline void checkClasses(QObject *root)
{
    QFETCH(QString, cls);
    QFETCH(QStringList, names);
    for (const QString &name : names) {
        QString why;
        QObject *o = uniqueObject(root, name, &why);
        QVERIFY2(o, qPrintable(why));
        QVERIFY2(cls == o->metaObject()->className(),
                 qPrintable(name + " is a " + o->metaObject()->className()));
    }
}

// Columns cls, owner (widget the layout is set on; empty when nested) and
// items as describeLayout gives them; no margins, no item alignment or
// stretch.
inline void checkLayoutRow(QObject *root, int spacing, QLayout::SizeConstraint constraint)
{
    QFETCH(QString, cls);
    QFETCH(QString, owner);
    QFETCH(QStringList, items);
    QString why;
    QLayout *l = rowObject<QLayout>(root, &why);
    QVERIFY2(l, qPrintable(why));
    QCOMPARE(QString(l->metaObject()->className()), cls);
    if (owner.isEmpty()) {
        QVERIFY(qobject_cast<QLayout *>(l->parent()));
    } else {
        QVERIFY(l->parentWidget());
        QCOMPARE(l->parentWidget()->objectName(), owner);
        QCOMPARE(l->parentWidget()->layout(), l);
    }
    QCOMPARE(l->spacing(), spacing);
    QCOMPARE(l->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(l->sizeConstraint(), constraint);
    QCOMPARE(describeLayout(l), items);
    const QString fault = layoutFault(l);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Columns name, cls, container (empty when nested) and items as itemNames
// gives them: no margins, spacing 6, no item stretch or alignment, form
// layouts growing their fields, spacers 40x20 expanding sideways.
inline void checkNamedLayoutRow(QObject *root)
{
    QFETCH(QString, name);
    QFETCH(QString, cls);
    QFETCH(QString, container);
    QFETCH(QStringList, items);
    auto *layout = root->findChild<QLayout *>(name);
    QVERIFY2(layout, qPrintable(name));
    QCOMPARE(QString(layout->metaObject()->className()), cls);
    if (container.isEmpty()) {
        QVERIFY2(qobject_cast<QLayout *>(layout->parent()), "nested layout");
    } else {
        QCOMPARE(layout->parentWidget()->objectName(), container);
        QCOMPARE(layout->parentWidget()->layout(), layout);
    }
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    if (auto *fl = qobject_cast<QFormLayout *>(layout)) {
        QCOMPARE(fl->horizontalSpacing(), 6);
        QCOMPARE(fl->verticalSpacing(), 6);
        QCOMPARE(fl->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
    } else {
        QCOMPARE(layout->spacing(), 6);
        auto *box = qobject_cast<QBoxLayout *>(layout);
        QVERIFY2(box, qPrintable(name));
        for (int i = 0; i < box->count(); ++i) {
            QCOMPARE(box->stretch(i), 0);
            QCOMPARE(int(box->itemAt(i)->alignment()), 0);
        }
    }
    QCOMPARE(itemNames(layout), items);
    for (int i = 0; i < layout->count(); ++i) {
        if (QSpacerItem *sp = layout->itemAt(i)->spacerItem()) {
            QCOMPARE(sp->sizeHint(), QSize(40, 20));
            QCOMPARE(sp->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(sp->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        }
    }
}

// Column text: what the widget shows.
inline void checkShownText(QObject *root)
{
    QFETCH(QString, text);
    QString why;
    QObject *o = rowObject(root, &why);
    QVERIFY2(o, qPrintable(why));
    QCOMPARE(shownText(o), text);
}

// Columns name, property, expected: a property read as text.
inline void addTextPropertyColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");
}

inline void addTextPropertyRow(const char *name, const char *property, const QString &text)
{
    QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(name, property)))
        << QString(name) << QByteArray(property) << text;
}

inline void checkTextProperty(QObject *root)
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);
    QObject *o = root->findChild<QObject *>(name);
    QVERIFY2(o, qPrintable(name));
    QCOMPARE(o->property(property.constData()).toString(), expected);
}

// Column tip.
inline void checkToolTip(QObject *root)
{
    QFETCH(QString, tip);
    auto *w = rowObject<QWidget>(root);
    QVERIFY(w);
    QCOMPARE(w->toolTip(), tip);
}

// Columns min, max: the widget's size limits.
inline void checkSizeLimits(QObject *root)
{
    QFETCH(QSize, min);
    QFETCH(QSize, max);
    auto *w = rowObject<QWidget>(root);
    QVERIFY(w);
    QCOMPARE(w->minimumSize(), min);
    QCOMPARE(w->maximumSize(), max);
}

// Column checked: a checkable button in that state; found as checkPlaced.
inline void checkCheckState(QObject *root, QAbstractButton **found = nullptr)
{
    QFETCH(bool, checked);
    auto *b = rowObject<QAbstractButton>(root);
    QVERIFY(b);
    QVERIFY(b->isCheckable());
    QCOMPARE(b->isChecked(), checked);
    if (found)
        *found = b;
}

// The names found under a page against the expected ones: no duplicate,
// none missing, none unexpected, and each expected name unique in the whole
// window.
inline void checkNameSet(QObject *window, const QStringList &found, const QSet<QString> &expected)
{
    QSet<QString> seen;
    for (const QString &n : found) {
        QVERIFY2(!seen.contains(n), qPrintable(QStringLiteral("duplicate: ") + n));
        seen.insert(n);
    }
    for (const QString &n : expected)
        QVERIFY2(seen.contains(n), qPrintable(QStringLiteral("missing: ") + n));
    for (const QString &n : qAsConst(seen))
        QVERIFY2(expected.contains(n), qPrintable(QStringLiteral("unexpected: ") + n));
    for (const QString &n : expected)
        QCOMPARE(window->findChildren<QObject *>(n).size(), 1);
}

// ---- Resize handling

// What the form gives before any resize, and the edition's fixed edges.
struct FormBase
{
    QSize window, tabMain, infoTab, infoTree, carTab;
    QPoint carPos;
    int infoLeft, ccdLeft, camLeft;
};

// The rectangle the car's oscilloscope box and every tutorial page get.
inline QRect resizedPageRect(const FormBase &base, const QSize &window)
{
    const QSize d = window - base.window;
    return QRect(0, 0, base.carTab.width() + d.width() - 11, base.carTab.height() + d.height() - 18);
}

// The window at that size with the main tabs, the tutorial tree and tabs,
// the car sub-pages and a tutorial page holding a view at (0, 0) following.
inline void checkResized(QWidget *w, Ui::MainWindow *ui, const FormBase &base, const QSize &window,
                         QWidget *viewPage, QWidget *view)
{
    const QSize d = window - base.window;
    QTRY_COMPARE(w->size(), window);
    QTRY_COMPARE(ui->tabWidget_main->size(), base.tabMain + d);
    QCOMPARE(ui->info_tabWidget->geometry(), QRect(QPoint(base.infoLeft, 0), base.infoTab + d));
    QCOMPARE(ui->info_treeWidget->geometry(), QRect(QPoint(0, 0), base.infoTree + QSize(0, d.height())));
    QCOMPARE(ui->car_tabWidget->geometry(), QRect(base.carPos, base.carTab + d));

    const int W = base.carTab.width() + d.width();
    const int H = base.carTab.height() + d.height();
    QCOMPARE(ui->car_ware_tab->width(), W - 6);
    const QRect r = resizedPageRect(base, window);
    QCOMPARE(ui->car_layoutWidget->geometry(), r);
    QCOMPARE(ui->car_ccd_layoutWidget->geometry(), QRect(base.ccdLeft, 0, W - 9 - base.ccdLeft, H - 30));
    QCOMPARE(ui->car_cam_layoutWidget->geometry(), QRect(base.camLeft, 0, W - 9 - base.camLeft, H - 30));
    QCOMPARE(viewPage->geometry(), r);
    QCOMPARE(view->geometry(), r);
}

// ---- The large form against the standard page fragments

// Opens probedesk/forms/standard/page_<page>.uixml; the reason in error when
// it cannot.
inline bool openStandardPage(QFile *f, const QString &page, QString *error)
{
    f->setFileName(QStringLiteral(TEST_SOURCE_DIR "/../probedesk/forms/standard/page_%1.uixml").arg(page));
    if (f->open(QIODevice::ReadOnly))
        return true;
    *error = f->fileName() + QStringLiteral(": ") + f->errorString();
    return false;
}

// Object name -> class of every widget and layout of a standard page
// fragment, the page itself left out.
inline QMap<QString, QString> standardObjects(const QString &page, QString *error)
{
    QMap<QString, QString> out;
    QFile f;
    if (!openStandardPage(&f, page, error))
        return out;
    QXmlStreamReader xml(&f);
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() != QLatin1String("widget") && xml.name() != QLatin1String("layout"))
            continue;
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        if (root) {
            root = false;
            continue;
        }
        if (out.contains(name))
            *error += QStringLiteral("duplicate %1 in the standard page; ").arg(name);
        out.insert(name, xml.attributes().value(QLatin1String("class")).toString());
    }
    if (xml.hasError())
        *error += xml.errorString();
    return out;
}

// Object name -> class of what the form built under a page; duplicates are
// reported.
inline QMap<QString, QString> builtObjects(QWidget *page, QStringList *duplicates)
{
    QMap<QString, QString> out;
    const QStringList names = formObjectNames(page);
    for (const QString &n : names) {
        if (out.contains(n)) {
            duplicates->append(n);
            continue;
        }
        out.insert(n, QString::fromLatin1(page->findChild<QObject *>(n)->metaObject()->className()));
    }
    return out;
}

// Keys of a that b lacks.
inline QStringList keysMissingFrom(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()))
            out << it.key();
    return out;
}

inline bool inLayout(QLayout *layout, QWidget *w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && inLayout(item->layout(), w)))
            return true;
    }
    return false;
}

// Widgets under a page that no layout manages, i.e. those placed by rectangle.
inline QStringList placedWidgets(QWidget *page)
{
    QStringList out;
    for (const QString &n : formObjectNames(page)) {
        QWidget *w = page->findChild<QWidget *>(n);
        if (w && !inLayout(w->parentWidget()->layout(), w))
            out << n;
    }
    return out;
}

// One property of a standard page fragment as the form file gives it:
// kind is the value element (string, bool, number, enum, set, size), or
// "tabTitle" for a page's tab text, or "items" for a combo list.
struct FormProperty
{
    QString object;
    QString name;
    QString kind;
    QString value;
};

inline void readFormElement(QXmlStreamReader &xml, const QString &object, const QString &cls,
                            QList<FormProperty> *out)
{
    static const QStringList skipped = {"geometry", "leftMargin", "topMargin", "rightMargin",
                                        "bottomMargin", "font", "sizePolicy", "windowIcon"};
    QStringList items;
    while (xml.readNextStartElement()) {
        const QString tag = xml.name().toString();
        if (tag == QLatin1String("widget") || tag == QLatin1String("layout")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            const QString c = xml.attributes().value(QLatin1String("class")).toString();
            readFormElement(xml, name, c, out);
        } else if (tag == QLatin1String("item") && cls == QLatin1String("QComboBox")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("property") && xml.readNextStartElement()) {
                    items << xml.readElementText();
                    xml.skipCurrentElement();
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (tag == QLatin1String("item")) {
            readFormElement(xml, object, QString(), out);
        } else if (tag == QLatin1String("property") || tag == QLatin1String("attribute")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            const bool attribute = tag == QLatin1String("attribute");
            if (!xml.readNextStartElement())
                continue;
            const QString kind = xml.name().toString();
            FormProperty p{object, name, kind, QString()};
            bool keep = !skipped.contains(name) && (!attribute || name == QLatin1String("title"));
            if (kind == QLatin1String("size")) {
                QStringList wh;
                while (xml.readNextStartElement())
                    wh << xml.readElementText();
                p.value = wh.join(QLatin1Char('x'));
            } else if (QStringList{"string", "bool", "number", "enum", "set"}.contains(kind)) {
                p.value = xml.readElementText();
            } else {
                keep = false;
                xml.skipCurrentElement();
            }
            if (attribute)
                p.kind = QStringLiteral("tabTitle");
            if (keep)
                out->append(p);
            while (xml.readNextStartElement())
                xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (cls == QLatin1String("QComboBox"))
        out->append({object, QStringLiteral("items"), QStringLiteral("items"), items.join(QLatin1Char('\n'))});
}

// Every property, tab title and combo list that a standard page fragment
// sets, in file order.
inline QList<FormProperty> standardProperties(const QString &page, QString *error)
{
    QList<FormProperty> out;
    QFile f;
    if (!openStandardPage(&f, page, error))
        return out;
    QXmlStreamReader xml(&f);
    if (xml.readNextStartElement()) {
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        readFormElement(xml, name, QStringLiteral("QWidget"), &out);
    }
    if (xml.hasError())
        *error = xml.errorString();
    return out;
}

// The value of a property in the same notation as the form file; a reason
// in angle brackets when it cannot be read.
inline QString builtValue(QObject *o, const FormProperty &p)
{
    if (!o)
        return QStringLiteral("<missing object>");
    if (p.kind == QLatin1String("tabTitle")) {
        QWidget *page = qobject_cast<QWidget *>(o);
        QTabWidget *tabs = page && page->parentWidget()
            ? qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()) : nullptr;
        if (!tabs)
            return QStringLiteral("<not a tab page>");
        return tabs->tabText(tabs->indexOf(page));
    }
    if (p.kind == QLatin1String("items")) {
        auto *box = qobject_cast<QComboBox *>(o);
        return box ? itemTexts(box).join(QLatin1Char('\n')) : QStringLiteral("<not a combo box>");
    }
    const int index = o->metaObject()->indexOfProperty(p.name.toLatin1().constData());
    if (index < 0)
        return QStringLiteral("<no property>");
    const QMetaProperty mp = o->metaObject()->property(index);
    const QVariant v = mp.read(o);
    if (p.kind == QLatin1String("size"))
        return QStringLiteral("%1x%2").arg(v.toSize().width()).arg(v.toSize().height());
    if (p.kind == QLatin1String("bool"))
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (p.kind == QLatin1String("number"))
        return QString::number(v.toInt());
    if (p.kind == QLatin1String("enum") || p.kind == QLatin1String("set")) {
        if (!mp.isEnumType() && !mp.isFlagType())
            return QStringLiteral("<not an enum>");
        // compare as values: the form's keys carry a scope, the enumerator's do not
        QStringList keys;
        for (const QString &k : p.value.split(QLatin1Char('|')))
            keys << k.section(QStringLiteral("::"), -1);
        bool ok = false;
        const int wanted = mp.enumerator().keysToValue(keys.join(QLatin1Char('|')).toLatin1().constData(), &ok);
        if (!ok)
            return QStringLiteral("<unknown key %1>").arg(p.value);
        return v.toInt() == wanted ? p.value : QStringLiteral("%1 (%2)").arg(v.toInt()).arg(mp.enumerator().valueToKeys(v.toInt()).constData());
    }
    return v.toString();
}

// The names and rectangles of a table are all the page places by rectangle.
template <typename Table>
void checkOnlyPlaced(QWidget *page, const Table &table)
{
    QStringList expected;
    for (const Placed &p : table)
        expected << p.name;
    QStringList got = placedWidgets(page);
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

// Column layout: the container named by the row carries that layout, spacing
// 6 and no margins.
inline void checkContainer(QWidget *page)
{
    QFETCH(QString, layout);
    auto *w = page->findChild<QWidget *>(QTest::currentDataTag());
    QVERIFY(w && w->layout());
    QCOMPARE(w->layout()->objectName(), layout);
    QCOMPARE(w->layout()->spacing(), 6);
    QCOMPARE(marginsText(w->layout()), QStringLiteral("0,0,0,0"));
}

// Columns owner (widget carrying the layout tree), parentLayout (empty for a
// top layout) and items as describeLayout gives them; spacing 6, no margins.
inline void checkRegrouped(QWidget *page)
{
    QFETCH(QString, owner);
    QFETCH(QString, parentLayout);
    QFETCH(QStringList, items);
    auto *l = page->findChild<QLayout *>(QTest::currentDataTag());
    QVERIFY(l);
    QCOMPARE(describeLayout(l), items);
    QCOMPARE(layoutOwner(l)->objectName(), owner);
    auto *up = qobject_cast<QLayout *>(l->parent());
    QCOMPARE(up ? up->objectName() : QString(), parentLayout);
    QCOMPARE(layoutFault(l), QString());
    QCOMPARE(l->spacing(), 6);
    QCOMPARE(marginsText(l), QStringLiteral("0,0,0,0"));
}

// Rows object, kind, name, expected for every property the standard page
// sets, tagged "object.name", with the large form's value where large has
// one (taken out of it); tags in skipped are left out.
inline void addStandardPropertyRows(const QString &page, QMap<QString, QString> *large,
                                    const QStringList &skipped = QStringList())
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QString error;
    const QList<FormProperty> props = standardProperties(page, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(props.size() > 100);
    for (const FormProperty &p : props) {
        const QString tag = p.object + QLatin1Char('.') + p.name;
        if (skipped.contains(tag))
            continue;
        const QString value = large->contains(tag) ? large->take(tag) : p.value;
        QTest::newRow(qPrintable(tag)) << p.object << p.kind << p.name << value;
    }
}

// Rows for size properties ("object.name" -> value) that only the large form sets.
inline void addSizePropertyRows(const QMap<QString, QString> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key().section('.', 0, 0) << "size"
                                            << it.key().section('.', 1) << it.value();
}

inline void checkPropertyAsStandard(QWidget *page)
{
    QFETCH(QString, object);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QObject *o = object == page->objectName() ? page : page->findChild<QObject *>(object);
    QCOMPARE(builtValue(o, {object, name, kind, expected}), expected);
}

// The page built every expected object (name -> class) once, and no other.
inline void checkSameObjects(QWidget *page, const QMap<QString, QString> &expected)
{
    QStringList duplicates;
    const QMap<QString, QString> built = builtObjects(page, &duplicates);
    QCOMPARE(duplicates, QStringList());
    QCOMPARE(keysMissingFrom(built, expected).join(", "), QString()); // unexpected objects
    QCOMPARE(keysMissingFrom(expected, built).join(", "), QString()); // missing objects
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(it.key() + ':' + built.value(it.key()), it.key() + ':' + it.value());
}

#endif
