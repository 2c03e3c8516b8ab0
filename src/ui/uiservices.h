#pragma once

// Installs the window-side services that the core reaches through callbacks (system colours,
// picture decoding, message boxes). Called once after the QApplication exists.
void InstallUiServices();
