#pragma once

// A session database in a temporary folder for the restore tests, with helpers that write rows,
// and a progress sink that records what the restore shows.

#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqltable.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>

struct RestoreTestDatabase
{
    QTemporaryDir dir;
    SessionDatabase db;

    bool Open(const QString& fileName = QStringLiteral("Test_Session.abs"))
    {
        return dir.isValid() && OpenTestSessionDatabase(db, dir.path(), fileName);
    }

    // Adds a row to the table of the handle: column name to value.
    static void Insert(const std::unique_ptr<SqlTable>& table, const QVariantMap& row)
    {
        table->insert();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            table->setField(it.key(), it.value());
        table->post();
    }

    void Session(const QString& code, double startDateTime, const QString& runType = QStringLiteral("R"))
    {
        Insert(db.SessionInfoTable, {{"SessionCode", code},
                                     {"EventName", "Event " + code},
                                     {"RunName", "Run " + code},
                                     {"RunType", runType},
                                     {"StartDateTime", startDateTime}});
    }
};

// A stored session "R1" ("Summer Cup", "Race 1", a race) of the cars 7 and 12 with three laps each,
// in a closed file `fileName` of `folder`, its times stored in units of 1/`timeDivisor` ms (null: the
// row holds no divisor); the file's path, or empty when it could not be written.
inline QString WriteRestoreFixture(const QString& folder, const QString& fileName,
                                   const QVariant& timeDivisor = QVariant())
{
    SessionDatabase db;
    if (!OpenTestSessionDatabase(db, folder, fileName))
        return QString();
    RestoreTestDatabase::Insert(db.SessionInfoTable, {{"SessionCode", "R1"},
                                                      {"EventName", "Summer Cup"},
                                                      {"RunName", "Race 1"},
                                                      {"RunType", "R"},
                                                      {"StartDateTime", 45000.5},
                                                      {"TimeDivisor", timeDivisor}});
    for (const char* number : {"7", "12"}) {
        RestoreTestDatabase::Insert(db.CompetitorsTable,
                                    {{"SessionCode", "R1"}, {"Number", number}, {"TransponderID", 1}});
        RestoreTestDatabase::Insert(db.SessionTable, {{"SessionCode", "R1"}, {"Number", number}, {"Laps", 3}});
    }
    const QString file = db.Session.fileName();
    db.Session.close();
    db.Weather.close();
    return file;
}

// Records every text the restore shows; `onText` runs after each one.
class RecordingSink : public RestoreProgressSink
{
public:
    explicit RecordingSink(Form form = Form::Label) : form_(form) {}
    Form form() const override { return form_; }
    void showText(const QString& text) override
    {
        Texts << text;
        if (OnText)
            OnText(text);
    }
    void hideForm() override { ++Hidden; }

    QStringList Texts;
    int Hidden = 0;
    std::function<void(const QString&)> OnText;

private:
    Form form_;
};
