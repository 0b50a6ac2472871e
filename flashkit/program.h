// flashkit's name and version for the title and the update script.
#ifndef PROGRAM_H
#define PROGRAM_H

#include "exittail.h"

constexpr ProgramInfo flashkitProgram = {"flashkit", "V%1.%2", {1, 0, 0}, 2};

#endif
