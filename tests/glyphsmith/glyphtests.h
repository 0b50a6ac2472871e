// Shared pieces of the glyphsmith tests: the bitmap face, settings drawn with
// it, golden files and plain file access.
#ifndef GLYPHTESTS_H
#define GLYPHTESTS_H

#include "glyphrender.h"

#include <QFile>
#include <QtTest>

// fonts-wqy-zenhei: embedded bitmaps at 12 and 16 px keep output bytes stable.
inline const QString sharpFace = QStringLiteral("WenQuanYi Zen Hei Sharp");

inline GlyphSettings sharp(int pixels, int w, int h, bool msb)
{
    GlyphSettings s;
    s.glyphFont = QFont(sharpFace);
    s.glyphFont.setPixelSize(pixels);
    s.glyphWidth = w;
    s.glyphHeight = h;
    s.msbFirst = msb;
    return s;
}

// The whole file; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file of tests/glyphsmith/golden.
inline QByteArray golden(const QString &name)
{
    return readFile(QStringLiteral(TEST_SOURCE_DIR "/glyphsmith/golden/") + name);
}

#endif
