// The forms are laid out for a Chinese Windows desktop, where "宋体" (SimSun)
// at 9 points is the default face and palettes set by code survive a window
// style sheet. Debian has neither: this layer maps "宋体" and "SimSun" to the
// installed face closest to it in metrics, makes it the default face, and keeps
// code-set palettes under style sheets.
#ifndef FONTSUBST_H
#define FONTSUBST_H

#include <QString>

// The face that stands in for "宋体"/"SimSun" (fonts-wqy-zenhei; bitmap
// strikes at 12 and 16 pixels).
QString simSunSubstitute();

// Call once after the application object is made and before any widget.
void applyWindowsLook();

#endif
