#ifndef GLYPHSMITH_APPINFO_H
#define GLYPHSMITH_APPINFO_H

#include "exittail.h"

// Name and version of the program (window title "glyphsmithV1.0.2").
inline const ProgramInfo &glyphsmithProgram()
{
    static const ProgramInfo info = {"glyphsmith", "V%1.%2.%3", {1, 0, 2}, 3};
    return info;
}

#endif
