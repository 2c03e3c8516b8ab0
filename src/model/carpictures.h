#pragma once

// Car-number pictures: files in the folder "CarNumbers" of DataFolder named after the car number
// with ".bmp", ".png" or ".jpg". The registry picks the file; the installed picture loader
// (pictureloader.h) decodes it.

#include "model/racemodel.h"

#include <QString>

// DataFolder + "CarNumbers/".
QString CarNumbersFolder();

// The picture file of a car number with the extension (".png" etc.), or an empty text when the
// number cannot name a file in the pictures folder (empty, blank, "." or "..", or holding "/",
// "\" or a control character).
QString CarNumberPicturePath(const QString& number, const QString& extension);

// The file that the "bitmap" key of the car-colour file names: a relative path is taken in the
// pictures folder. Empty when the file does not exist or lies outside DataFolder.
QString BitmapKeyPicturePath(const QString& bitmapKey);

// Gives the car its number picture as its car-colour entry says:
// - with a section of its own, the file of the "bitmap" key when that key is set (read as a
//   bitmap), else the first of the number's ".bmp", ".png" and ".jpg" files that exists;
// - without a section, the first of ".png", ".jpg" and ".bmp".
// The picture is replaced only when a file is found; a file that cannot be decoded leaves the car
// without a picture. A JPEG that fails for a car with a section of its own is reported to the
// user as "Could not load " and the path.
void ReadCarNumberPicture(RaceModel& model, TCompetitorInfo& car, bool hasColourSection, const QString& bitmapKey);
