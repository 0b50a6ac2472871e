// Glyph rendering shared by the font and menu generators: GB18030 glyph
// split, one-bit glyph bitmaps and the C text of one glyph.
#ifndef GLYPHRENDER_H
#define GLYPHRENDER_H

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

class QPainter;

// Glyph format read from the font page when a generation or preview starts.
struct GlyphSettings {
    QFont glyphFont;
    int glyphWidth = 6;   // W, pixels
    int glyphHeight = 12; // H, pixels
    bool msbFirst = true; // leftmost pixel of a byte is bit 7

    // BPR: bytes of one glyph row.
    int bytesPerRow() const { return (glyphWidth + 7) / 8; }
    // Bytes of one glyph bitmap (H x BPR).
    int glyphBytes() const { return glyphHeight * bytesPerRow(); }
};

// 1 for a byte below 0x80, 2 otherwise.
int font_glyph_length(uchar firstByte);
// Number of glyphs the split yields (a lone lead byte at the end is one).
int font_glyph_count(const QByteArray &bytes);
// The glyphs of a text's GB18030 bytes, in order.
QList<QByteArray> font_glyph_split(const QByteArray &bytes);
// The glyph's text: its bytes decoded as GB18030 up to the first zero byte.
QString font_glyph_text(const QByteArray &glyph);

// Owns the one-bit image and the painter of one generation.
class GlyphRenderer
{
public:
    explicit GlyphRenderer(const GlyphSettings &settings);
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer &) = delete;
    GlyphRenderer &operator=(const GlyphRenderer &) = delete;

    // H x BPR bytes: rows top to bottom, ink = 1.
    QByteArray render(const QByteArray &glyph);

private:
    GlyphSettings settings;
    QImage image;
    QPainter *painter;
};

// "    /* <glyph> */\r\n    " + values "0xHH," (16 per line) + "\r\n".
QString font_glyph_block(const QByteArray &glyph, const QByteArray &bitmap);

// The figure written into the "共…个字节" comment line of every generated
// array: the number of bytes the array holds (count x BPR x H).
qint64 font_array_byte_count(const GlyphSettings &settings, qint64 glyphCount);

// Largest amount of glyph data one generation may produce, in bytes.
constexpr qint64 FontMaxGlyphBytes = 8 * 1024 * 1024;
// True when `glyphBytes` is within the cap; otherwise shows the error box
// ("错误") and returns false, and the caller generates nothing.
bool font_check_output_size(qint64 glyphBytes);

#endif
