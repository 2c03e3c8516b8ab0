#pragma once

// The pictures of the "Make" and "Engine" cells: PNG files in the folder "images" of DataFolder,
// named after the make or engine text. The installed picture loader (model/pictureloader.h)
// decodes a file the first time a cell asks for it; the decoded picture is kept for the rest of
// the program, so a repaint reads no file. A file that cannot be decoded is remembered as such and
// not read again; a file that does not exist yet is looked for again at the next refresh.
// Main thread only (the results refresh and the grid's window).

#include "model/layout.h"

#include <QString>

// DataFolder + "images/".
QString EntrantPicturesFolder();

// The picture file of a make or engine text: the text trimmed and made safe as a file name, with
// ".png", directly inside the pictures folder. Empty when the text cannot name a file there
// (empty or blank, ".", "..", too long), so nothing outside the folder is ever opened.
QString EntrantPicturePath(const QString& text);

// The decoded picture of a file of EntrantPicturePath: kept from an earlier call, else decoded now
// when the file exists. An empty handle when the file does not exist or cannot be decoded.
ObjectHandle EntrantPicture(const QString& path);

// The picture kept for a file by an earlier EntrantPicture; an empty handle otherwise. Reads no file.
ObjectHandle KeptEntrantPicture(const QString& path);
