// C text of the font page's arrays: the single-text array (.h, .c, .bin)
// and one array per table row.
#ifndef FONTARRAY_H
#define FONTARRAY_H

#include "glyphrender.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

// "unsigned char const <name><suffix>[COUNT*BPR*H]"; the suffix "_WxH" only
// when `withSize` is set.
QString fontArrayDecl(const GlyphSettings &settings, const QString &name, int count,
                      bool withSize);

struct FontSingleOutput {
    QString declaration; // "extern " + DECL + ";//"
    QString definition;  // DECL + comment + glyph blocks + "};\r\n"
    QByteArray glyphBytes;
};

// Renders every glyph of `bytes` into one array. `progress` (may be empty)
// is called with k for every k-th glyph that is a multiple of 200.
FontSingleOutput fontSingleArray(GlyphRenderer &renderer, const GlyphSettings &settings,
                                 const QString &decl, const QByteArray &bytes,
                                 const std::function<void(int)> &progress = {});

struct FontTableRow {
    QString name;
    QString text;
    QString comment; // empty: the text stands in for it
};

struct FontTableOutput {
    QString declaration;
    QString definition;
};

// One array per row, in order. `withSize` adds the "_WxH" suffix.
FontTableOutput fontTableArrays(GlyphRenderer &renderer, const GlyphSettings &settings,
                                const QVector<FontTableRow> &rows, bool withSize);

// Bytes of glyph data the rows produce (64-bit, computed before rendering).
qint64 fontTableGlyphBytes(const GlyphSettings &settings, const QVector<FontTableRow> &rows);

// File contents, GB18030.
QByteArray fontDeclarationFile(const QString &declaration);
QByteArray fontDefinitionFile(const QString &definition);

#endif
