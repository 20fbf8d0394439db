// The program's version, as the build gives it (the package and the About box show the same).
#pragma once

// "1.0.0.0".
const char* ProgramVersion();
