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
