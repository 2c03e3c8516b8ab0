#pragma once

#include "shared/startup.h"

// The shell's answers with the fallbacks for members it left unset.
void ShowStartupMessage(const StartupServices& services, const QString& text);
bool AskStartupQuestion(const StartupServices& services, const QString& text);
bool LaunchProgram(const StartupServices& services, const QString& programFile);
void TerminateApplication(const StartupServices& services);
