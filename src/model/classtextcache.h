#pragma once

// The class difference and gap texts last written to each car, with what they were made from.
// The running order rewrites both texts of every car at every completed lap, but from one lap to
// the next most cars keep the same figures: a text whose figures are unchanged, and that the car
// still holds, is not formatted again.

#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>

// What a class difference or gap text is made of: equal recipes give equal texts.
struct ClassTextRecipe
{
    enum class Form : uint8_t {
        None,        // no text made yet
        Laps,        // value "L"
        MinusLaps,   // "-" value "L"
        PlusTime,    // "+" time
        MinusTime,   // "-" time
        Time,        // time
        BracketLaps, // "<" value ">"
        BracketTime, // "<" time ">"
    };
    Form form = Form::None;
    bool showMinutes = false;
    QChar separator;
    int32_t divisor = 0;
    int32_t decimals = 0;
    int64_t value = 0;
    friend bool operator==(const ClassTextRecipe&, const ClassTextRecipe&) = default;
};

// One car's last texts (by index in the list of cars ranked).
struct ClassTextEntry
{
    QString diffText;
    ClassTextRecipe diffRecipe;
    QString gapText;
    ClassTextRecipe gapRecipe;
};

struct ClassTextCache
{
    QList<ClassTextEntry> Cars;
};
