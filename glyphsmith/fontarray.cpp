/*
 * Renders glyphs and writes them as C array text. Each array has a declaration sized height ×
 * count × bytes per row, a comment head from a translated template, one block per glyph from
 * font_glyph_block and a closing brace. fontSingleArray handles one encoded byte string, reports
 * progress and also returns the raw bitmaps. fontTableArrays makes one array per table row, and
 * the two file functions add a heading and encode the whole text with toGb.
 */
#include "fontarray.h"

#include "textcodec.h"

#include <QCoreApplication>

// Translates in the MainWindow context, so these strings share the window's translations.
static QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString fontArrayDecl(const GlyphSettings &settings, const QString &name, int count,
                      bool withSize)
{
    // A 16 × 16 glyph gives the suffix "_16x16".
    const QString suffix = withSize ? QStringLiteral("_%1x%2")
                                          .arg(settings.glyphWidth)
                                          .arg(settings.glyphHeight)
                                    : QString();
    // The placeholders are out of order: height 16, count 3, 2 bytes per row and name "f" give
    // "unsigned char const f[3*2*16]".
    return QStringLiteral("unsigned char const %4%5[%2*%3*%1]")
        .arg(QString::number(settings.glyphHeight), QString::number(count),
             QString::number(settings.bytesPerRow()), name, suffix);
}

// The comment line after "DECL": %1 W, %2 H, %3 the byte count, %4 BPR.
static QString arrayHead(const QString &decl, const QString &templ,
                         const GlyphSettings &settings, int count)
{
    // Multi-argument arg fills %1 to %4 in order: width, height, byte count and bytes per row.
    return decl
           + templ.arg(QString::number(settings.glyphWidth),
                       QString::number(settings.glyphHeight),
                       QString::number(font_array_byte_count(settings, count)),
                       QString::number(settings.bytesPerRow()));
}

FontSingleOutput fontSingleArray(GlyphRenderer &renderer, const GlyphSettings &settings,
                                 const QString &decl, const QByteArray &bytes,
                                 const std::function<void(int)> &progress)
{
    FontSingleOutput out;
    const int count = font_glyph_count(bytes);
    out.declaration = QStringLiteral("extern ") + decl + QStringLiteral(";//");
    out.definition = arrayHead(
        decl, tr(" = \r\n{\r\n    //共%3个字节，一个字占用(%1+7)/8=%4个行，共%2列。\r\n"),
        settings, count);
    // About 5.4 characters per glyph byte plus the comment line per glyph.
    out.definition.reserve(out.definition.size()
                           + int(qMin<qint64>(qint64(count) * (settings.glyphBytes() * 11 / 2 + 16),
                                              INT_MAX / 4)));
    out.glyphBytes.reserve(int(qMin<qint64>(font_array_byte_count(settings, count), INT_MAX / 4)));
    int k = 0;
    for (int i = 0; i < bytes.size();) {
        // The length comes from the lead byte and is clipped to what remains, so a cut-off last
        // glyph takes the remaining bytes.
        const int len = qMin(font_glyph_length(uchar(bytes.at(i))), bytes.size() - i);
        const QByteArray glyph = bytes.mid(i, len);
        i += len;
        ++k;
        // Progress is reported every 200 glyphs, not at the end, and only when a callback is set.
        if (k % 200 == 0 && progress)
            progress(k);
        // Each bitmap goes both into the raw bytes and into the array text.
        const QByteArray bitmap = renderer.render(glyph);
        out.glyphBytes.append(bitmap);
        out.definition.append(font_glyph_block(glyph, bitmap));
    }
    out.definition.append(QLatin1String("};\r\n"));
    return out;
}

FontTableOutput fontTableArrays(GlyphRenderer &renderer, const GlyphSettings &settings,
                                const QVector<FontTableRow> &rows, bool withSize)
{
    FontTableOutput out;
    const QString templ = tr(" = \r\n{\r\n    //共%3个字节，一个字占用(%1+7)/8=%4行，共%2列。\r\n");
    for (const FontTableRow &row : rows) {
        // Converted with toGb first, so counting and splitting work on the encoded bytes.
        const QByteArray bytes = toGb(row.text);
        const int count = font_glyph_count(bytes);
        const QString decl = fontArrayDecl(settings, row.name, count, withSize);
        // Without a comment the row's text is used.
        const QString comment = row.comment.isEmpty() ? row.text : row.comment;
        out.declaration += QStringLiteral("extern ") + decl + QStringLiteral("; //") + comment
                           + QStringLiteral("\r\n");
        out.definition += arrayHead(decl, templ, settings, count);
        // Splits with font_glyph_split rather than the lead-byte loop of fontSingleArray.
        for (const QByteArray &glyph : font_glyph_split(bytes))
            out.definition += font_glyph_block(glyph, renderer.render(glyph));
        out.definition += QLatin1String("};\r\n");
    }
    return out;
}

// Uses the same conversion and count as fontTableArrays to give the bitmap total without
// rendering.
qint64 fontTableGlyphBytes(const GlyphSettings &settings, const QVector<FontTableRow> &rows)
{
    qint64 total = 0;
    for (const FontTableRow &row : rows)
        total += font_array_byte_count(settings, font_glyph_count(toGb(row.text)));
    return total;
}

QByteArray fontDeclarationFile(const QString &declaration)
{
    // The heading and the body are encoded together in one toGb call.
    return toGb(tr("//数组声明\r\n") + declaration);
}

QByteArray fontDefinitionFile(const QString &definition)
{
    return toGb(tr("//数组定义\r\n") + definition);
}
