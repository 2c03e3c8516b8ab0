#pragma once

#include <QString>

// The program version, compiled in from the project version ("a.b.c.d").
QString ProgramVersionText();
int ProgramVersionPart(int index); // 0 major .. 3 build
