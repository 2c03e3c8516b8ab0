#pragma once

// The program's analysis windows as the shell's core code sees them: whether each exists, whether
// it is visible, and how it reads and writes its settings in an ini image. Start-up registers the
// windows it creates; the settings save and the layout templates walk them in their fixed orders.
// Tests register stubs.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class IniFile;
class WindowRegistry;

class AnalysisWindow
{
public:
    AnalysisWindow() = default;
    AnalysisWindow(const AnalysisWindow&) = delete;
    AnalysisWindow& operator=(const AnalysisWindow&) = delete;
    // A window that goes away leaves its registry.
    virtual ~AnalysisWindow();

    virtual bool IsVisible() const = 0;
    // Brings a visible window up to date after the results grid's refresh (a timing window's show
    // step). Nothing by default.
    virtual void RefreshShown() {}
    // Writes the window's settings into the ini image: into `section` when one is given (a timing
    // window saved as "TimingWindow_2"), else into the window's own sections. False, with the
    // reason in `error`, when they cannot be written.
    virtual bool SaveSettings(IniFile& ini, const QString& section, QString* error) = 0;
    // Reads them back from the image; `section` as for SaveSettings. Absent keys change nothing.
    virtual void LoadSettings(const IniFile& ini, const QString& section) = 0;

private:
    friend class WindowRegistry;
    WindowRegistry* registry_ = nullptr;
};

// The registry keys of the single windows that the settings save walks: the name the program
// gives the window's one instance.
namespace WindowKey {
inline const QString PrimaryMap = QStringLiteral("frmCarTracker");
inline const QString BestLapMap = QStringLiteral("BestLapMap");
inline const QString BestSplitsMap = QStringLiteral("BestSplitsMap");
inline const QString BestRollingLapMap = QStringLiteral("BestRollingLapMap");
inline const QString GraphAnalysis = QStringLiteral("frmGraphAnalysis");
inline const QString PitStopAnalysis = QStringLiteral("frmPitStopAnalysis");
inline const QString Scoreboard = QStringLiteral("F7");
inline const QString LapChart = QStringLiteral("frmLapChart");
inline const QString RunningOrder = QStringLiteral("frmRunningOrder");
} // namespace WindowKey

// The windows of which any number may be open, each a list whose entries may be empty.
enum class WindowGroup { TimingWindows, CustomWindows, MapWindows, GraphWindows, TimeCards, StintReports };

// Holds the windows without owning them; a window destroyed while registered is removed (its
// named entry goes, its group entries become empty). A window belongs to one registry at a time:
// registering it in another one removes it from the first.
class WindowRegistry
{
public:
    WindowRegistry() = default;
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Single windows by key. Registering a key again replaces its window and keeps its place in
    // Names(); a null window is the same as Unregister().
    void Register(const QString& key, AnalysisWindow* window);
    void Unregister(const QString& key);
    // The window of the key, or null when none exists.
    AnalysisWindow* Find(const QString& key) const;
    // The keys of the registered windows in the order they were first registered.
    QStringList Names() const { return order_; }

    // Window groups. Entries keep their index; an entry may be null.
    const QList<AnalysisWindow*>& Group(WindowGroup group) const;
    // Sets the number of entries; new ones are empty.
    void ResizeGroup(WindowGroup group, qsizetype count);
    // Sets one entry, growing the group when the index lies past its end.
    void SetGroupEntry(WindowGroup group, qsizetype index, AnalysisWindow* window);
    // Appends the window; returns its index.
    qsizetype AddToGroup(WindowGroup group, AnalysisWindow* window);
    void ClearGroup(WindowGroup group);

private:
    friend class AnalysisWindow;
    static constexpr size_t kGroupCount = size_t(WindowGroup::StintReports) + 1;

    QList<AnalysisWindow*>& GroupList(WindowGroup group) { return groups_[static_cast<size_t>(group)]; }
    bool Holds(const AnalysisWindow* window) const;
    void Attach(AnalysisWindow* window);
    // Lets the window go when no entry of this registry holds it any more.
    void Release(AnalysisWindow* window);
    // Removes every entry of a window that is being destroyed.
    void Forget(AnalysisWindow* window);

    QHash<QString, AnalysisWindow*> named_;
    QStringList order_;
    std::array<QList<AnalysisWindow*>, kGroupCount> groups_;
};
