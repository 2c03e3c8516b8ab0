#pragma once

// The mark a running program leaves beside its settings: SettingsFile(".running"), written at
// start-up, kept up to date with the session database and the raw feed log in use, and removed by
// the clean shut-down. A mark found at start-up that no running copy of the program holds tells
// that the previous run ended without a clean shut-down (killed, crashed, power lost), and which
// session database and raw log it was writing.
//
// Several copies of the program may run at once: a mark held by another running copy is left to
// it, and this run then keeps no mark of its own.
//
// The mark is the program's own plain file: what else stands at its name (a link, a FIFO) is
// neither read nor written through; it is reported (Report) and replaced by this run's mark. A
// folder there cannot be replaced: the run then keeps no mark.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct RunRecord
{
    int64_t Pid = 0;
    QString Database; // the session database file in use
    QString RawLog;   // the raw feed log being written; empty when none was open
};

class RunMarker
{
public:
    // The mark's file: `path` (the program uses SettingsFile(".running")).
    explicit RunMarker(QString path);

    // Reads the mark a previous run left, then writes this run's own. Returns the previous run's
    // record when that run ended without a clean shut-down; none after a clean end, at a first
    // start, or while another running copy holds the mark (this run then keeps none).
    std::optional<RunRecord> Begin();
    // Records the session database and raw log now in use; the file is written only when they
    // changed. Nothing before Begin() or when this run keeps no mark.
    void Update(const QString& database, const QString& rawLog);
    // The clean shut-down: the mark is removed.
    void End();

    bool Kept() const { return kept_; }
    QString Path() const { return path_; }

    // Told what was wrong with the mark's file and what the run did about it.
    std::function<void(const QString& text)> Report;

    // Whether `pid` is a running copy of this program other than this process.
    static bool RunningCopy(int64_t pid);

private:
    bool Write();
    void Say(const QString& text) const;

    QString path_;
    bool kept_ = false;
    RunRecord record_;
};
