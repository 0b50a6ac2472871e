/*
 * Splits GB18030 bytes into one- or two-byte glyphs, draws each glyph into a reused one-bit image
 * and copies out its rows as packed bytes, then formats those bytes as C hex text. GlyphRenderer
 * keeps one image and painter for a whole generation and clears the image before each glyph, so
 * render can be called any number of times with the same settings. The size helpers let callers
 * refuse a request before any rendering starts.
 */
#include "glyphrender.h"

#include "dialogs.h"
#include "textcodec.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTextOption>

int font_glyph_length(uchar firstByte)
{
    // Every byte of 0x80 or above starts a two-byte glyph, so a four-byte GB18030 code is taken as
    // two glyphs.
    return firstByte < 0x80 ? 1 : 2;
}

int font_glyph_count(const QByteArray &bytes)
{
    int count = 0;
    // The last step may jump past the end; a lone lead byte still counts as one glyph, as in
    // font_glyph_split.
    for (int i = 0; i < bytes.size(); i += font_glyph_length(uchar(bytes.at(i))))
        ++count;
    return count;
}

QList<QByteArray> font_glyph_split(const QByteArray &bytes)
{
    QList<QByteArray> glyphs;
    // One slot per byte covers the worst case, where every glyph is a single byte.
    glyphs.reserve(bytes.size());
    for (int i = 0; i < bytes.size();) {
        // qMin cuts a trailing lead byte to a one-byte glyph instead of reading past the end.
        const int len = qMin(font_glyph_length(uchar(bytes.at(i))), bytes.size() - i);
        glyphs.append(bytes.mid(i, len));
        i += len;
    }
    return glyphs;
}

QString font_glyph_text(const QByteArray &glyph)
{
    // Bytes from a zero byte on are not decoded, so a glyph starting with zero gives empty text
    // and draws nothing.
    const int zero = glyph.indexOf('\0');
    return fromGb(zero < 0 ? glyph : glyph.left(zero));
}

GlyphRenderer::GlyphRenderer(const GlyphSettings &s)
    : settings(s),
      image(s.glyphWidth, s.glyphHeight,
            s.msbFirst ? QImage::Format_Mono : QImage::Format_MonoLSB),
      painter(nullptr)
{
    image.fill(0);
    // The painter lasts as long as the renderer; the destructor deletes it, ending the painting
    // before the image member is destroyed.
    painter = new QPainter(&image);
    painter->setPen(QColor(Qt::white));
    painter->setFont(settings.glyphFont);
}

GlyphRenderer::~GlyphRenderer()
{
    delete painter;
}

QByteArray GlyphRenderer::render(const QByteArray &glyph)
{
    const int w = settings.glyphWidth;
    const int h = settings.glyphHeight;
    // Clearing first keeps the previous glyph's ink out of this one.
    image.fill(0);
    painter->drawText(QRectF(0, 0, w, h), font_glyph_text(glyph), QTextOption());

    const int whole = w / 8;
    const int rest = w % 8;
    // The mask keeps only the rest real pixels of the last byte: W = 6 gives 0xFC MSB-first or
    // 0x3F LSB-first; with rest 0 it is not used.
    const uchar mask = settings.msbFirst ? uchar((0xFF << (8 - rest)) & 0xFF)
                                         : uchar(0xFF >> (8 - rest));
    QByteArray out;
    out.reserve(settings.glyphBytes());
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        // Scanlines are padded to 32 bits; only whole bytes plus one partial byte are taken, so
        // each glyph is exactly H x BPR bytes.
        out.append(reinterpret_cast<const char *>(line), whole);
        if (rest != 0)
            out.append(char(line[whole] & mask));
    }
    return out;
}

QString font_glyph_block(const QByteArray &glyph, const QByteArray &bitmap)
{
    static const char hex[] = "0123456789ABCDEF";
    QString block = QStringLiteral("    /* %1 */\r\n    ").arg(font_glyph_text(glyph));
    block.reserve(block.size() + bitmap.size() * 5 + (bitmap.size() / 16) * 6 + 2);
    for (int i = 0; i < bitmap.size(); ++i) {
        const uchar b = uchar(bitmap.at(i));
        const QChar value[5] = {QLatin1Char('0'), QLatin1Char('x'), QLatin1Char(hex[b >> 4]),
                                QLatin1Char(hex[b & 0x0F]), QLatin1Char(',')};
        block.append(value, 5);
        // A line break follows every 16th value except the last, so 24 bytes give 16 values, a new
        // line, then 8.
        if ((i + 1) % 16 == 0 && i + 1 < bitmap.size())
            block.append(QLatin1String("\r\n    "));
    }
    block.append(QLatin1String("\r\n"));
    return block;
}

qint64 font_array_byte_count(const GlyphSettings &settings, qint64 glyphCount)
{
    // Computed in 64 bits so large counts do not overflow before the cap check.
    return glyphCount * settings.bytesPerRow() * qint64(settings.glyphHeight);
}

bool font_check_output_size(qint64 glyphBytes)
{
    // A size exactly at the cap is still allowed.
    if (glyphBytes <= FontMaxGlyphBytes)
        return true;
    Dialogs::critical(nullptr, QCoreApplication::translate("MainWindow", "错误"),
                      QCoreApplication::translate(
                          "MainWindow", "字库数据过大（%1字节），超过上限%2字节，请减少文字或减小宽高。")
                          .arg(glyphBytes)
                          .arg(FontMaxGlyphBytes));
    return false;
}
