#include "shared/optionset.h"

#include "shared/inifile.h"

namespace {

// Radio group of the layout-template items.
constexpr int TemplateGroup = 1;

// In enum order (checked by a static assertion below).
constexpr ProgramOptionInfo OptionTable[] = {
    {ProgramOption::UseThread, "mnuUseThread", "Use ProcessInputThread", false, 0},
    {ProgramOption::VexaWebSocket, "mnuVexaWebSocket", "Vexa WebSocket", false, 0},
    {ProgramOption::IgnoreNewSessionPrompt, "mnuIgnoreNewSessionPrompt", "Ignore New Session Prompt", false, 0},
    {ProgramOption::AutoTemplate, "mnuAutoTemplate", "Auto", true, 0},
    {ProgramOption::PracticeOval, "mnuPracticeOval", "Practice Oval", false, TemplateGroup},
    {ProgramOption::QualifyingOval, "mnuQualifyingOval", "Qualifying Oval", false, TemplateGroup},
    {ProgramOption::RaceOval, "mnuRaceOval", "Race Oval", false, TemplateGroup},
    {ProgramOption::PracticeRoad, "mnuPracticeRoad", "Practice Road", false, TemplateGroup},
    {ProgramOption::QualifyingRoad, "mnuQualifyingRoad", "Qualifying Road", false, TemplateGroup},
    {ProgramOption::RaceRoad, "mnuRaceRoad", "Race Road", false, TemplateGroup},
    {ProgramOption::MergePitLane, "mnuMergePitLane", "Merge Pit Lane", false, 0},
    {ProgramOption::MonitorSteering, "mnuMonitorSteering", "Monitor Steering", false, 0},
    {ProgramOption::ResetOnNewSession, "mnuResetonNewSession", "Reset on NewSession", true, 0},
    {ProgramOption::SortByQRank, "mnuSortbyQRank", "Sort by QRank", false, 0},
    {ProgramOption::CalculateQRollingLapAverage, "mnuCalculateQRollingLapAverage", "Calculate Q Rolling Lap Average",
     false, 0},
    {ProgramOption::ConnectTimingScoring, "mnuConnecttoTimingScoring", "Connect T&&S", false, 0},
};

constexpr bool TableInEnumOrder()
{
    for (size_t i = 0; i < std::size(OptionTable); ++i) {
        if (static_cast<size_t>(OptionTable[i].option) != i)
            return false;
    }
    return std::size(OptionTable) == static_cast<size_t>(ProgramOption::Count);
}
static_assert(TableInEnumOrder(), "the option table lists every option once, in enum order");

} // namespace

OptionSet::OptionSet(QObject* parent) : QObject(parent)
{
    for (const ProgramOptionInfo& info : OptionTable)
        checked_[static_cast<size_t>(info.option)].store(info.defaultChecked, std::memory_order_relaxed);
}

const ProgramOptionInfo& OptionSet::Info(ProgramOption option)
{
    return OptionTable[static_cast<size_t>(option)];
}

std::span<const ProgramOptionInfo> OptionSet::All()
{
    return OptionTable;
}

std::optional<ProgramOption> OptionSet::FindByItemName(const QString& itemName)
{
    for (const ProgramOptionInfo& info : OptionTable) {
        if (itemName.compare(QLatin1String(info.itemName), Qt::CaseInsensitive) == 0)
            return info.option;
    }
    return std::nullopt;
}

const std::array<ProgramOption, 6>& OptionSet::TemplateOptions()
{
    static constexpr std::array<ProgramOption, 6> order = {
        ProgramOption::RaceOval, ProgramOption::PracticeOval, ProgramOption::QualifyingOval,
        ProgramOption::RaceRoad, ProgramOption::PracticeRoad, ProgramOption::QualifyingRoad,
    };
    return order;
}

void OptionSet::setChecked(ProgramOption option, bool checked)
{
    std::atomic<bool>& state = checked_[static_cast<size_t>(option)];
    if (state.load(std::memory_order_relaxed) == checked)
        return;
    state.store(checked, std::memory_order_relaxed);
    const int group = Info(option).radioGroup;
    if (checked && group != 0) {
        for (const ProgramOptionInfo& partner : OptionTable) {
            if (partner.option != option && partner.radioGroup == group &&
                checked_[static_cast<size_t>(partner.option)].exchange(false, std::memory_order_relaxed))
                emit changed(partner.option, false);
        }
    }
    emit changed(option, checked);
}

void OptionSet::resetToDefaults()
{
    for (const ProgramOptionInfo& info : OptionTable)
        setChecked(info.option, info.defaultChecked);
}

void OptionSet::load(const IniFile& ini, const QString& section)
{
    // Unchecked items first, so that the checked item of a radio group is the one left standing.
    for (const bool pass : {false, true}) {
        for (const ProgramOptionInfo& info : OptionTable) {
            const QString key = QLatin1String(info.itemName);
            if (!ini.ValueExists(section, key))
                continue;
            const bool checked = ini.ReadBool(section, key, isChecked(info.option));
            if (checked == pass)
                setChecked(info.option, checked);
        }
    }
}

bool OptionSet::save(IniFile& ini, const QString& section) const
{
    bool written = true;
    for (const ProgramOptionInfo& info : OptionTable)
        written &= ini.WriteBool(section, QLatin1String(info.itemName), isChecked(info.option));
    return written;
}

OptionSet& TheOptionSet()
{
    static OptionSet* options = new OptionSet; // lives until the process ends, like the model
    return *options;
}
