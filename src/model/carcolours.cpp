/*
 * Loads and stores the display settings of a car in an ini file keyed by car number, and fills the
 * table of automatic graph colours. Reading picks its file through CarColourFileToRead, while both
 * save functions write "CarColors.ini", also when a run-type file is the one being read. A save
 * changes sections in memory through WriteCarSection and puts them on disk with one UpdateFile at
 * the end. Reading finishes by passing the "bitmap" key to ReadCarNumberPicture, so one call sets
 * both colours and picture.
 */
#include "model/carcolours.h"

#include "model/carpictures.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/urltext.h"

#include <QFileInfo>

#include <cmath>

namespace {

const QString kSelected = QStringLiteral("Selected");
const QString kCarColor = QStringLiteral("CarColor");
const QString kPenColor = QStringLiteral("PenColor");
const QString kBitmap = QStringLiteral("bitmap");

// Ties an ini key to the car field it fills, so that reading and writing run over the same table
// and cannot drift apart.
struct GraphKey
{
    const char* key;
    int32_t TCompetitorInfo::*field;
};

constexpr GraphKey kGraphKeys[] = {
    {"GraphColor", &TCompetitorInfo::GraphColor},
    {"GraphShape", &TCompetitorInfo::GraphShape},
    {"GraphSize", &TCompetitorInfo::GraphSize},
    {"GraphWidth", &TCompetitorInfo::GraphWidth},
};

// Lightness of the automatic colours by bands of 13 entries.
float BandLightness(int32_t entry)
{
    static constexpr float kBands[] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.55f, 0.45f, 0.65f, 0.35f};
    // Integer division gives the band: entries 0 to 12 take 0.3, entry 27 falls in band 2 and
    // takes 0.5. The ten bands cover entries 0 to 129; later ones take the fixed 0.5.
    const int32_t band = entry / 13;
    return band < static_cast<int32_t>(std::size(kBands)) ? kBands[band] : 0.5f;
}

// A section name that the ini writer keeps as one header line.
bool IsWritableSection(const QString& name)
{
    // A name of blanks alone is turned down as well, in addition to what the ini rules refuse.
    return IniFile::IsValidSectionName(name) && !name.trimmed().isEmpty();
}

// Writes the car's section anew with the values that differ from the defaults; its "bitmap" key
// is kept.
void WriteCarSection(IniFile& file, const RaceModel& model, const TCompetitorInfo& car)
{
    const QString& section = car.Number;
    // The picture path is set by hand and never saved from a car: it is kept.
    const QString bitmap = file.ReadString(section, kBitmap, QString());
    // The section stays, empty when every value is a default: the car then reads the defaults of
    // a car with a section of its own.
    file.EraseSection(section);
    file.AddSection(section);
    if (!bitmap.isEmpty())
        file.WriteString(section, kBitmap, bitmap);
    if (car.Selected)
        file.WriteBool(section, kSelected, true);
    // The two colours are written as a pair or not at all; without the keys the car reads back
    // DefaultCarColor and pen 0.
    if (car.CarColor != model.DefaultCarColor) {
        file.WriteInteger(section, kCarColor, car.CarColor);
        file.WriteInteger(section, kPenColor, car.PenColor);
    }
    for (const GraphKey& graph : kGraphKeys) {
        // 0 is a real style and is stored. A negative value means automatic and is expressed by
        // the missing key, which ReadCarColours turns back into -1.
        if (car.*graph.field >= 0)
            file.WriteInteger(section, QLatin1String(graph.key), car.*graph.field);
        else
            file.DeleteKey(section, QLatin1String(graph.key));
    }
}

} // namespace

QString CarColourFileToRead(const RaceModel& model)
{
    if (model.CurrentSession.SessionCode.size() >= 3) {
        // The run type becomes part of a file name, so the name has to pass SafeDownloadName
        // before the disk is asked. A run type "R" leads to "CarColorsR.ini"; when that is no
        // existing file, the common file is used.
        const QString name = QStringLiteral("CarColors") + model.CurrentSession.RunType + QStringLiteral(".ini");
        if (SafeDownloadName(name) && QFileInfo(DataFolder + name).isFile())
            return DataFolder + name;
    }
    return DataFolder + QStringLiteral("CarColors.ini");
}

// Both branches set the selection, the two colours and the graph styles, so reading a car again
// leaves nothing of its earlier values. The file is opened anew for each call.
void ReadCarColours(RaceModel& model, TCompetitorInfo& car)
{
    const IniFile file(CarColourFileToRead(model));
    const QString& section = car.Number;
    const bool hasSection = IniFile::IsValidSectionName(section) && file.SectionExists(section);
    if (hasSection) {
        car.Selected = file.ReadBool(section, kSelected, false);
        car.CarColor = file.ReadInteger(section, kCarColor, model.DefaultCarColor);
        car.PenColor = file.ReadInteger(section, kPenColor, 0);
        for (const GraphKey& graph : kGraphKeys)
            car.*graph.field = file.ReadInteger(section, QLatin1String(graph.key), -1);
    } else {
        car.CarColor = model.DefaultCarColor;
        car.Selected = false;
        for (const GraphKey& graph : kGraphKeys)
            car.*graph.field = -1;
        // The fallback pen depends on the default car colour: with a car colour of 0 it is white,
        // otherwise 0, so the fallback never equals a car colour of 0. A PenColor key in the
        // section "default" takes precedence.
        const int32_t pen = model.DefaultCarColor != 0 ? 0 : static_cast<int32_t>(ColourWhite);
        car.PenColor = file.ReadInteger(QStringLiteral("default"), kPenColor, pen);
    }
    const QString bitmap = hasSection ? file.ReadString(section, kBitmap, QString()) : QString();
    ReadCarNumberPicture(model, car, hasSection, bitmap);
}

bool SaveCarColours(const RaceModel& model, const TCompetitorInfo& car)
{
    // Having nothing to store counts as success, so this test comes before the one that reports an
    // unusable number.
    if (car.Number.isEmpty())
        return true;
    if (!IsWritableSection(car.Number))
        return false;
    IniFile file(DataFolder + QStringLiteral("CarColors.ini"));
    WriteCarSection(file, model, car);
    return file.UpdateFile();
}

bool SaveAllCarColours(const RaceModel& model)
{
    IniFile file(DataFolder + QStringLiteral("CarColors.ini"));
    for (const TCompetitorInfo& car : model.CompetitorList)
        if (!car.Number.isEmpty() && IsWritableSection(car.Number))
            WriteCarSection(file, model, car);
    return file.UpdateFile();
}

void BuildColourTable(RaceModel& model, int32_t count, float hue, float lightness, float saturation)
{
    model.CarColourTable.clear();
    for (int32_t i = 0; i < count; ++i) {
        float h = hue;
        // 0 is the request for automatic hues, so a fixed hue of exactly 0 cannot be asked for;
        // the same holds for the lightness below.
        if (hue == 0.0f) {
            // Entry 0 gets hue 0.618, entry 1 gets 0.236 (from 1.236) and entry 2 gets 0.854 (from
            // 1.854), which keeps neighbouring entries well apart. The product is rounded to float
            // before its whole part is taken off; doing it in another order can change the last
            // digits.
            const float product = static_cast<float>((i + 1) * 0.618033988749895);
            h = product - std::floor(product);
        }
        const float l = lightness == 0.0f ? BandLightness(i) : lightness;
        model.CarColourTable.append(static_cast<int32_t>(HslToColour(h, saturation, l)));
    }
}
