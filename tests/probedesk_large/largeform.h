// Helpers for checking a page of the large form against the standard one.
#ifndef LARGEFORM_H
#define LARGEFORM_H

#include "../probedesk/formtables.h"

#include <QFile>
#include <QMap>
#include <QMetaProperty>
#include <QTabWidget>
#include <QXmlStreamReader>

// Compares the standard page fragments (page_<name>.uixml files) with what a built form holds.
// standardObjects and builtObjects turn each side into a name-to-class map that keysMissingFrom
// can diff. standardProperties flattens a fragment into FormProperty records by recursing through
// readFormElement, and builtValue reads the same property from a live object in the file's
// notation, so the two strings can be compared as they are. The other helpers describe the layout
// and stacking of a built page. Failures go into out-parameters rather than asserting, which
// leaves the verdict to the caller. U equals Qt's QWIDGETSIZE_MAX.
const int U = 16777215; // unlimited widget size

// Object name -> class of every widget and layout of a standard page
// fragment, the page itself left out.
inline QMap<QString, QString> standardObjects(const QString &page, QString *error)
{
    QMap<QString, QString> out;
    QFile f(QStringLiteral(TEST_SOURCE_DIR "/../probedesk/forms/standard/page_%1.uixml").arg(page));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.fileName() + QStringLiteral(": ") + f.errorString();
        return out;
    }
    QXmlStreamReader xml(&f);
    // The first widget or layout element is the page itself. It is skipped so the map holds only
    // its contents, and its name is never checked.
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
        // A duplicate is reported, but insert overwrites it, so the later element's class is the
        // one kept.
        if (out.contains(name))
            *error += QStringLiteral("duplicate %1 in the standard page; ").arg(name);
        out.insert(name, xml.attributes().value(QLatin1String("class")).toString());
    }
    // On a parse error the map still holds everything read before the error.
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
        // A repeated name is listed once per repeat, and only its first occurrence gets a class.
        if (out.contains(n)) {
            duplicates->append(n);
            continue;
        }
        // The class is the built object's real one, for example QVBoxLayout, which is what the
        // standard file's class attribute is compared against.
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
        // Nested layouts are searched recursively, so a widget sitting in a sublayout of the given
        // layout counts as managed.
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
        // Names that are not widgets, such as layouts, are skipped. Only the parent's own layout
        // is searched, so a layoutWidget holding a layout is itself reported as placed, while the
        // widgets inside it are not.
        if (w && !inLayout(w->parentWidget()->layout(), w))
            out << n;
    }
    return out;
}

// Object names of a widget's child widgets, in child (stacking) order.
inline QStringList childWidgetNames(QWidget *w)
{
    QStringList out;
    // children() keeps creation order, and raise() moves a child to its end, so this order is the
    // stacking order from bottom to top. Qt's own helper children, named with a qt_ prefix, are
    // left out.
    for (QObject *o : w->children())
        if (o->isWidgetType() && !o->objectName().startsWith(QLatin1String("qt_")))
            out << o->objectName();
    return out;
}

inline QString marginsText(QLayout *l)
{
    const QMargins m = l->contentsMargins();
    // The order is left, top, right, bottom, for example "9,9,9,9".
    return QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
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

// Consumes the children of the current element up to its end tag. Nested widgets and layouts
// recurse under their own name, and every property is attributed to object. cls only decides
// whether item elements are combo entries.
inline void readFormElement(QXmlStreamReader &xml, const QString &object, const QString &cls,
                            QList<FormProperty> *out)
{
    // These properties are never recorded, so they are never compared.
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
            // Layout items carry no name of their own, so what they contain is read as belonging
            // to the enclosing object.
            readFormElement(xml, object, QString(), out);
        } else if (tag == QLatin1String("property") || tag == QLatin1String("attribute")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            const bool attribute = tag == QLatin1String("attribute");
            // A property with no value element produces no record.
            if (!xml.readNextStartElement())
                continue;
            const QString kind = xml.name().toString();
            FormProperty p{object, name, kind, QString()};
            // Of the attributes, only title is kept, and it becomes a tabTitle record so that it
            // is checked against the tab widget's text.
            bool keep = !skipped.contains(name) && (!attribute || name == QLatin1String("title"));
            if (kind == QLatin1String("size")) {
                QStringList wh;
                while (xml.readNextStartElement())
                    wh << xml.readElementText();
                // For example, width 120 and height 16777215 give "120x16777215", the same form
                // builtValue produces.
                p.value = wh.join(QLatin1Char('x'));
            } else if (QStringList{"string", "bool", "number", "enum", "set"}.contains(kind)) {
                p.value = xml.readElementText();
            } else {
                // Any other value kind is dropped.
                keep = false;
                xml.skipCurrentElement();
            }
            if (attribute)
                p.kind = QStringLiteral("tabTitle");
            if (keep)
                out->append(p);
            // This skips whatever follows the value element, so the reader ends on the property's
            // end tag before the loop goes on.
            while (xml.readNextStartElement())
                xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Every combo gets an items record, with an empty value when it has no items.
    if (cls == QLatin1String("QComboBox"))
        out->append({object, QStringLiteral("items"), QStringLiteral("items"), items.join(QLatin1Char('\n'))});
}

// Every property, tab title and combo list that a standard page fragment
// sets, in file order.
inline QList<FormProperty> standardProperties(const QString &page, QString *error)
{
    QList<FormProperty> out;
    QFile f(QStringLiteral(TEST_SOURCE_DIR "/../probedesk/forms/standard/page_%1.uixml").arg(page));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.fileName() + QStringLiteral(": ") + f.errorString();
        return out;
    }
    QXmlStreamReader xml(&f);
    if (xml.readNextStartElement()) {
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        // The root element is the page, read as a QWidget under its own name, so the page's
        // properties are recorded too.
        readFormElement(xml, name, QStringLiteral("QWidget"), &out);
    }
    // A parse error replaces error, and the list keeps the records read before it.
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
        // A tab page's parent is the tab widget's internal stacked widget, so the QTabWidget is
        // two levels up.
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
    // Only properties declared in the meta-object are found. Dynamic properties give "<no
    // property>".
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
        // Each key keeps only the text after its last scope, so "Qt::AlignLeft|Qt::AlignVCenter"
        // is looked up as "AlignLeft|AlignVCenter".
        for (const QString &k : p.value.split(QLatin1Char('|')))
            keys << k.section(QStringLiteral("::"), -1);
        bool ok = false;
        const int wanted = mp.enumerator().keysToValue(keys.join(QLatin1Char('|')).toLatin1().constData(), &ok);
        if (!ok)
            return QStringLiteral("<unknown key %1>").arg(p.value);
        // On a match the file's own text is returned, so the comparison is exact. Otherwise the
        // result shows the number and the keys the object really holds.
        return v.toInt() == wanted ? p.value : QStringLiteral("%1 (%2)").arg(v.toInt()).arg(mp.enumerator().valueToKeys(v.toInt()).constData());
    }
    // Strings and any remaining kind are compared as QVariant::toString gives them.
    return v.toString();
}

#endif
