// Checks of the main form as a Linux desktop shows it, for both editions: the
// face the forms' "宋体" resolves to, texts that must fit their widgets, and
// the colours the receive views really paint.
#ifndef WINDOWSLOOK_H
#define WINDOWSLOOK_H

#include "fontsubst.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

// The family a widget's font really resolves to, after the window's style
// sheet has been applied.
inline QString resolvedFamily(QWidget *w)
{
    w->ensurePolished();
    return QFontInfo(w->font()).family();
}

// Shows the page holding the widget (every tab widget above it switched to
// it) so the widget is laid out and painted as the user sees it.
inline void bringToFront(QWidget *w)
{
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(p);
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(child);
        else
            stack->setCurrentWidget(child);
    }
    QCoreApplication::processEvents();
}

// Width the widget's text needs and the width its style gives the text.
struct TextRoom {
    int need = 0;
    int have = 0;
};

inline TextRoom textRoom(QWidget *w)
{
    TextRoom r;
    QStyle *style = w->style();
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(combo);
        r.need = combo->fontMetrics().horizontalAdvance(combo->currentText());
        r.have = style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo)
                     .width();
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        const QStyle::SubElement e = qobject_cast<QPushButton *>(b)    ? QStyle::SE_PushButtonContents
                                     : qobject_cast<QRadioButton *>(b) ? QStyle::SE_RadioButtonContents
                                                                       : QStyle::SE_CheckBoxContents;
        r.need = b->fontMetrics().horizontalAdvance(b->text());
        r.have = style->subElementRect(e, &o, b).width();
    }
    return r;
}

// Colours a view paints: its empty background, and whether some pixel of its
// first text line is light (within 64 of white in every channel).
struct ViewPaint {
    QColor background;
    bool lightText = false;
};

inline ViewPaint paintOf(QWidget *view)
{
    const QString sample(40, QChar(0x2588)); // full blocks: solid ink
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view)) {
        plain->clear();
        plain->appendPlainText(sample);
    } else if (auto *rich = qobject_cast<QTextEdit *>(view)) {
        rich->clear();
        rich->append(sample);
    }
    bringToFront(view);
    const QImage image = view->grab().toImage();
    ViewPaint p;
    // Lower right, inside the frame and clear of the scroll bars' room.
    p.background = QColor(image.pixel(image.width() - 30, image.height() - 12));
    const int lineHeight = view->fontMetrics().height();
    for (int y = 2; y < 4 + 2 * lineHeight && y < image.height(); ++y)
        for (int x = 2; x < image.width() / 2; ++x) {
            const QColor c(image.pixel(x, y));
            if (c.red() > 191 && c.green() > 191 && c.blue() > 191)
                p.lightText = true;
        }
    return p;
}

// Whether the view paints some pixel of exactly that colour after the markup
// line is appended.
inline bool paintsColour(QTextEdit *view, const QString &markup, const QColor &colour)
{
    view->clear();
    view->append(markup);
    bringToFront(view);
    const QImage image = view->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                return true;
    return false;
}

// What the GSM page's set-up gives its two views: one palette, copied from
// the receive view's, black base and white text in every colour group.
inline void colourLikeGsmSetup(QWidget *recv, QWidget *tx)
{
    QPalette pal = recv->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    recv->setPalette(pal);
    tx->setPalette(pal);
}

#endif
