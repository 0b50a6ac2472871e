// Menu code texts: the header with the menu table and caption glyph arrays,
// and the reference source with the task and one handler per entry.
#ifndef MENUGEN_H
#define MENUGEN_H

#include "glyphrender.h"
#include "menurow.h"

class QTableWidget;

// "_" + NAME upper-cased + "_H_".
QString menu_guard(const QString &name);

// Rows 0, 1, ... while columns 0 and 1 both hold non-empty text.
MenuRows menu_table_rows(const QTableWidget *table);

// Bytes of glyph data the header arrays of `rows` hold.
qint64 menu_glyph_bytes(const MenuRows &rows, const GlyphSettings &settings);

// One caption array: declaration, comment line, glyph blocks, "};\r\n".
QString menu_glyph_array(const MenuRow &row, const GlyphSettings &settings,
                         GlyphRenderer &renderer);

QString menu_header_text(const QString &name, const MenuRows &rows,
                         const GlyphSettings &settings, GlyphRenderer &renderer);

QString menu_reference_text(const QString &name, const MenuRows &rows);

#endif
