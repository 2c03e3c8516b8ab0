/*
 * Keeps the table of car classes: finds a class by name, adds it on first use, and gives it its
 * colour, drive-time limits and LSP threshold from ini files. FindClass and ClassColour call each
 * other, which ends because a new class is in the table before its colour is asked for. Classes
 * are only appended here, so an index handed out earlier stays valid through these functions.
 */
#include "model/classes.h"

#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/texttokens.h"

namespace {

const QString kColoursSection = QStringLiteral("ClassColors");

QString ClassColourFile()
{
    return DataFolder + QStringLiteral("ClassColors.ini");
}

} // namespace

// Names are compared trimmed and in upper case, so " gtd " finds "GTD". The first match wins, and
// a blank name gives -1 without a search.
int FindClassIn(const ArrayOfLeaders& classes, const QString& name)
{
    const QString wanted = TrimBlanks(name).toString().toUpper();
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < classes.size(); ++i) {
        if (TrimBlanks(classes.at(i).ClassName).toString().toUpper() == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

int FindClass(RaceModel& model, const QString& name, bool create)
{
    const int found = FindClassIn(model.ClassTable, name);
    if (found >= 0 || !create)
        return found;
    const QString trimmed = TrimBlanks(name).toString();
    if (trimmed.isEmpty())
        return -1;
    TClassLeader added;
    added.ClassName = trimmed;
    // This has to come before the ClassColour call, which looks the name up with create set: not
    // finding it there, it would add the class again and the two functions would call each other
    // without end.
    model.ClassTable.append(added);
    const int index = static_cast<int>(model.ClassTable.size() - 1);
    // ClassColour finds the class just added and reads its colour and drive-time limits.
    const int32_t colour = ClassColour(model, trimmed);
    model.ClassTable[index].Colour = colour;
    model.ClassTable[index].LSPThreshold = ReadLSPThreshold(trimmed);
    return index;
}

QString GetClassNameByIndex(const RaceModel& model, int32_t classIndex)
{
    if (classIndex < 0 || classIndex >= model.ClassTable.size())
        return {};
    return model.ClassTable.at(classIndex).ClassName;
}

// The match is exact, unlike the class lookup: "GTD" gets its own colour, while "gtd" gets the
// 0xFFFFFF of unknown names.
int32_t BuiltInClassColour(const QString& name)
{
    struct Entry
    {
        const char* name;
        int32_t colour;
    };
    static constexpr Entry kBuiltIn[] = {
        {"DPi", 0x0000FF}, {"GTLM", 0x8080FF}, {"LMP2", 0x008000},
        {"GTD", 0x80FF80}, {"GS", 0x008000},   {"ST", 0x80FF80},
    };
    for (const Entry& entry : kBuiltIn) {
        if (name == QLatin1String(entry.name))
            return entry.colour;
    }
    return 0xFFFFFF;
}

// Asking for the colour of an unknown class adds it to the table, so the call can change the model
// and lengthen ClassTable.
int32_t ClassColour(RaceModel& model, const QString& name)
{
    if (TrimBlanks(name).isEmpty())
        return 0xFFFFFF;
    const int i = FindClass(model, name, true);
    if (i < 0 || i >= model.ClassTable.size())
        return 0xFFFFFF;
    TClassLeader& leader = model.ClassTable[i];
    // A colour of 0 means not read yet, and the drive-time limits are fetched in the same step.
    // Afterwards the table answers without opening the file; a class whose stored colour is 0 is
    // read again on each call.
    if (leader.Colour == 0) {
        const IniFile file(ClassColourFile());
        // The file's value comes first, then the built-in colour of the name, then 0xFFFFFF.
        leader.Colour = file.ReadInteger(kColoursSection, name, BuiltInClassColour(name));
        leader.MinimumDriveTime = file.ReadInteger(QStringLiteral("MinimumDriveTimes"), name, 0);
        leader.MaximumDriveTime = file.ReadInteger(QStringLiteral("MaximumDriveTimes"), name, 0);
    }
    return leader.Colour;
}

bool SetClassColour(RaceModel& model, const QString& name, int32_t colour)
{
    const int i = FindClass(model, name, true);
    if (i < 0 || i >= model.ClassTable.size())
        return false;
    // The table takes the colour before the key is checked and the file written, so after a false
    // from the steps below the new colour is still in use, only not stored.
    model.ClassTable[i].Colour = colour;
    const QString key = name.isEmpty() ? QStringLiteral("default") : name;
    if (key.contains(QLatin1Char(']')) || !IniFile::IsValidKeyName(key))
        return false;
    IniFile file(ClassColourFile());
    // The file is written only if the value was accepted, and both steps must succeed for a true
    // result.
    return file.WriteInteger(kColoursSection, key, colour) && file.UpdateFile();
}

// Opens the file on each call and gives 0 for a class without a key; FindClass calls it once when
// it adds a class and keeps the result in the table.
int32_t ReadLSPThreshold(const QString& name)
{
    const IniFile file(DataFolder + QStringLiteral("ClassMenus.ini"));
    return file.ReadInteger(QStringLiteral("LSP Threshold"), name, 0);
}
